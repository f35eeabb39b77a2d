// The interpreter's operator opcodes as functions of their operands: "second" is
// the value below the top of the stack, "top" the last pushed. Each returns the
// value the opcode pushes (never null: undefined where the rules give no value).
// Numbers are int32 with wrap-around or float32; division by zero is undefined.
#pragma once

class VizoValue;

// The not-a-number test of the operators and the global isNaN.
bool VizoIsNaN(const VizoValue* v);

VizoValue* VizoOp_Add(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_Subtract(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_Multiply(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_Divide(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_Modulo(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_Increment(VizoValue* top);
VizoValue* VizoOp_Decrement(VizoValue* top);
VizoValue* VizoOp_ToInteger(VizoValue* top);
VizoValue* VizoOp_Add2(VizoValue* second, VizoValue* top);

VizoValue* VizoOp_LessThan(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_Greater(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_LessThan2(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_Equals(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_Equals2(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_StrictEquals(VizoValue* second, VizoValue* top);

VizoValue* VizoOp_And(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_Or(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_Not(VizoValue* top);

VizoValue* VizoOp_StringEquals(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_StringAdd(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_StringLength(VizoValue* top);
// Operands text, index, count (the count on top).
VizoValue* VizoOp_SubString(VizoValue* text, VizoValue* index, VizoValue* count);
VizoValue* VizoOp_AsciiToChar(VizoValue* top);
VizoValue* VizoOp_ToString(VizoValue* top);
VizoValue* VizoOp_ToNumber(VizoValue* top);

VizoValue* VizoOp_BitAnd(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_BitOr(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_BitXor(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_BitLShift(VizoValue* second, VizoValue* top);
VizoValue* VizoOp_BitRShift(VizoValue* second, VizoValue* top);

VizoValue* VizoOp_TypeOf(VizoValue* top);

// The opcodes whose handlers return at once and leave the stack as it is.
bool VizoOpIsDisabled(int opcode);
