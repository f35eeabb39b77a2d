/*
 * Checks the script-level global functions, both through the C++ helpers for escaping and through
 * the function values a script would call. Escaped and Unescaped wrap the helpers to give plain
 * strings, while Call passes an argument list to a function value. Booleans are compared by
 * address, which works because the functions return the shared true and false objects.
 */
#include "ui/player/VizoGlobalFunctions.h"

#include <gtest/gtest.h>

#include <string>

#include "player_fixture.h"
#include "ui/player/VizoBoolean.h"
#include "ui/player/VizoCIH.h"
#include "ui/player/VizoGlobals.h"
#include "ui/player/VizoNumber.h"
#include "ui/player/VizoString.h"

namespace {

class GlobalFunctionsTest : public PlayerTest {};

std::string Escaped(const char* t) {
  VornStringC out;
  VizoEscape(t, out);
  return out.c_str();
}
std::string Unescaped(const char* t) {
  VornStringC out;
  VizoUnescape(t, out);
  return out.c_str();
}

TEST_F(GlobalFunctionsTest, EscapeAndUnescapeTexts) {
  // Only "&" and "%" change here. As "+" stays but unescaping turns it into a space, a text with
  // "+" does not survive the round trip: "d+e" comes back as "d e".
  EXPECT_EQ(Escaped("a&b%c=d+e"), "a%26b%25c=d+e");
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"a+b", "a b"},
      {"%41%62", "Ab"},
      {"%4Zx", "\x04x"},   // a second character that is not hexadecimal ends the number
      {"%4", "\x04"},      // one digit at the very end
      {"%zab", "ab"},      // not hexadecimal: the character after it, and three skipped
      {"100%", "100%"},    // a "%" at the very end stays
      {"%z", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Unescaped(c.text), c.expected) << c.text;
}

TEST_F(GlobalFunctionsTest, TheGlobalFunctionValues) {
  // No argument counts as not a number; a string is judged by whether it converts.
  EXPECT_EQ(Call(nullptr, gpCBisNaN, {}), VizoBoolean::spBooleanTrue);
  EXPECT_EQ(Call(nullptr, gpCBisNaN, {VizoString::Create("12")}), VizoBoolean::spBooleanFalse);
  EXPECT_EQ(Call(nullptr, gpCBisNaN, {VizoString::Create("x")}), VizoBoolean::spBooleanTrue);
  // Strings go by their numeric value, so "abc" is as false as "0". Objects are true, even the
  // empty clip, though the undefined value is false.
  struct Case {
    VizoValue* v;
    VizoValue* expected;
  } booleans[] = {
      {VizoBoolean::spBooleanTrue, VizoBoolean::spBooleanTrue},
      {VizoFloat::Create(0.0f), VizoBoolean::spBooleanFalse},
      {VizoInteger::Create(-3), VizoBoolean::spBooleanTrue},
      {VizoString::Create("0"), VizoBoolean::spBooleanFalse},
      {VizoString::Create("abc"), VizoBoolean::spBooleanFalse},
      {VizoString::Create("12"), VizoBoolean::spBooleanTrue},
      {gpUndefinedValue, VizoBoolean::spBooleanFalse},
      {VizoObject::Create(), VizoBoolean::spBooleanTrue},
      {gpUndefinedCIH, VizoBoolean::spBooleanTrue},
  };
  for (const Case& c : booleans) EXPECT_EQ(Call(nullptr, gpCBboolean, {c.v}), c.expected);
  // Without an argument the answer is undefined, not false.
  EXPECT_EQ(Call(nullptr, gpCBboolean, {}), gpUndefinedValue);
  VornStringC text;
  Call(nullptr, gpCBescape, {VizoString::Create("a&b")})->toString(text);
  EXPECT_STREQ(text.c_str(), "a%26b");
  // A number is not turned into text first: the result is empty, and replaces the "a%26b" still in
  // text.
  Call(nullptr, gpCBescape, {VizoInteger::Create(5)})->toString(text);
  EXPECT_STREQ(text.c_str(), "");
  Call(nullptr, gpCBunescape, {VizoString::Create("x%26y")})->toString(text);
  EXPECT_STREQ(text.c_str(), "x&y");
  EXPECT_EQ(Call(nullptr, gpASSetPropFlags, {VizoInteger::Create(1)}), gpUndefinedValue);
}

}  // namespace
