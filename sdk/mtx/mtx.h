// The console's matrix and vector library.
//
// Mtx is 3 x 4 and Mtx44 4 x 4, row-major, for column vectors: a point p maps to
// M p, the translation sits in the fourth column. The C_ functions are the
// reference forms; the PS (paired-single) and plain MTX names call them, since
// the host has no paired-single unit.
#pragma once

#include <cstdint>

using Mtx = float[3][4];
using Mtx44 = float[4][4];
using MtxPtr = float (*)[4];
using Mtx44Ptr = float (*)[4];
using ROMtx = float[4][3];

// The vector functions fill this with brace lists in x, y, z order, so the fields must keep that
// order.
struct Vec { float x, y, z; };
using VecPtr = Vec*;
// The scalar part comes last, and brace lists in the quaternion functions rely on this order; the
// identity rotation is {0, 0, 0, 1}.
struct Quaternion { float x, y, z, w; };
using QuaternionPtr = Quaternion*;

// ---- 3 x 4 -----------------------------------------------------------------
void C_MTXIdentity(Mtx m);
// src and dst may be the same matrix or overlap.
void C_MTXCopy(const Mtx src, Mtx dst);
// The product applies b to a point first and a second, so a parent transform goes on the left.
void C_MTXConcat(const Mtx a, const Mtx b, Mtx ab);  // ab = a x b; ab may be a or b
void C_MTXTranspose(const Mtx src, Mtx xpose);       // of the 3 x 3 part, translation 0
uint32_t C_MTXInverse(const Mtx src, Mtx inv);        // 0 (inv untouched) when singular
// Inverse transpose of the 3 x 3 part, the form that keeps normals perpendicular under uneven
// scaling. Returns 0 and leaves invX alone when src is singular.
uint32_t C_MTXInvXpose(const Mtx src, Mtx invX);
void C_MTXTrans(Mtx m, float x, float y, float z);
// The move happens after src, so x, y and z are not turned or scaled by it. dst may be src.
void C_MTXTransApply(const Mtx src, Mtx dst, float x, float y, float z);
void C_MTXScale(Mtx m, float x, float y, float z);
// The scale acts after src and so multiplies its translation too: an x translation of 3 scaled by
// 2 becomes 6.
void C_MTXScaleApply(const Mtx src, Mtx dst, float x, float y, float z);
void C_MTXRotRad(Mtx m, char axis, float rad);  // axis 'x', 'y' or 'z' (either case)
// For callers that already have the sine and cosine; the pair is used as given, without a check
// that it belongs to one angle.
void C_MTXRotTrig(Mtx m, char axis, float sinA, float cosA);
// axis may have any nonzero length, as it is normalised first. The turn is counterclockwise when
// the axis points at the viewer.
void C_MTXRotAxisRad(Mtx m, const Vec* axis, float rad);
// q need not be of unit length; its scale is divided out.
void C_MTXQuat(Mtx m, const Quaternion* q);
// Builds the view matrix, which takes world points into a camera space where the camera sits at
// the origin and visible points have negative z.
void C_MTXLookAt(Mtx m, const Vec* camPos, const Vec* camUp, const Vec* target);
void C_MTXMultVec(const Mtx m, const Vec* src, Vec* dst);
// For directions, which a translation must not move. dst may be src.
void C_MTXMultVecSR(const Mtx m, const Vec* src, Vec* dst);  // rotation and scale only
void C_MTXMultVecArray(const Mtx m, const Vec* src, Vec* dst, uint32_t count);
// Texture projections that map a view volume to texture coordinates.
void C_MTXLightFrustum(Mtx m, float t, float b, float l, float r, float n, float scaleS,
                       float scaleT, float transS, float transT);
// fovY is the full vertical angle in degrees, unlike the rotation functions, which take radians.
// An angle of 90 gives a cotangent of 1.
void C_MTXLightPerspective(Mtx m, float fovY, float aspect, float scaleS, float scaleT,
                           float transS, float transT);
// The edges come in the order top, bottom, left, right. Opposite edges must differ, since their
// distance is a divisor.
void C_MTXLightOrtho(Mtx m, float t, float b, float l, float r, float scaleS, float scaleT,
                     float transS, float transT);

// ---- 4 x 4 projections (z of the view volume maps to [-w, 0]) -----------------
void C_MTXFrustum(Mtx44 m, float t, float b, float l, float r, float n, float f);
// n and f are positive distances along negative z and must differ. The volume is symmetric about
// the axis, and aspect is width over height.
void C_MTXPerspective(Mtx44 m, float fovYDegrees, float aspect, float n, float f);
// Leaves w at 1, so depth runs evenly from -1 at the near plane to 0 at the far plane.
void C_MTXOrtho(Mtx44 m, float t, float b, float l, float r, float n, float f);
void C_MTX44Identity(Mtx44 m);
void C_MTX44Copy(const Mtx44 src, Mtx44 dst);
void C_MTX44Concat(const Mtx44 a, const Mtx44 b, Mtx44 ab);
void C_MTX44Transpose(const Mtx44 src, Mtx44 xpose);
void C_MTX44MultVec(const Mtx44 m, const Vec* src, Vec* dst);  // with the divide by w

// ---- vectors and quaternions -----------------------------------------------------
void C_VECAdd(const Vec* a, const Vec* b, Vec* ab);
void C_VECSubtract(const Vec* a, const Vec* b, Vec* ab);
void C_VECScale(const Vec* src, Vec* dst, float scale);
void C_VECNormalize(const Vec* src, Vec* unit);  // a zero vector stays zero
float C_VECMag(const Vec* v);
// Avoids the square root, which is enough for comparing lengths.
float C_VECSquareMag(const Vec* v);
float C_VECDotProduct(const Vec* a, const Vec* b);
// The order matters, as swapping a and b negates the result. axb may be a or b.
void C_VECCrossProduct(const Vec* a, const Vec* b, Vec* axb);
float C_VECDistance(const Vec* a, const Vec* b);
float C_VECSquareDistance(const Vec* a, const Vec* b);
// Returns a unit vector whatever the length of src; src points toward the surface.
void C_VECReflect(const Vec* src, const Vec* normal, Vec* dst);
// a and b point toward the surface, and half points away from it. Exactly opposite directions have
// no half angle and give zero.
void C_VECHalfAngle(const Vec* a, const Vec* b, Vec* half);
// As a rotation, pq applies q first and p second, matching C_MTXConcat.
void C_QUATMultiply(const Quaternion* p, const Quaternion* q, Quaternion* pq);
void C_QUATNormalize(const Quaternion* src, Quaternion* unit);
// Expects a pure rotation in the 3 x 3 part; scale there would distort the result. The translation
// is ignored.
void C_QUATMtx(Quaternion* r, const Mtx m);
// Expects unit quaternions, with t = 0 giving p and t = 1 giving q or its negative, which is the
// same rotation.
void C_QUATSlerp(const Quaternion* p, const Quaternion* q, Quaternion* r, float t);

inline float MTXDegToRad(float d) { return d * 0.01745329252f; }

// The paired-single and plain names.
#define BRISKO_MTX_ALIAS(name, cname) \
  template <typename... A> inline auto name(A&&... a) -> decltype(cname(static_cast<A&&>(a)...)) { \
    return cname(static_cast<A&&>(a)...); }
// Each alias is a forwarding template that returns whatever its C_ function returns. Matrices
// arrive by reference and decay to pointers only in the inner call. A braced list cannot be passed
// through an alias, because its type cannot be deduced.
BRISKO_MTX_ALIAS(PSMTXIdentity, C_MTXIdentity)
BRISKO_MTX_ALIAS(PSMTXCopy, C_MTXCopy)
BRISKO_MTX_ALIAS(PSMTXConcat, C_MTXConcat)
BRISKO_MTX_ALIAS(PSMTXTranspose, C_MTXTranspose)
BRISKO_MTX_ALIAS(PSMTXInverse, C_MTXInverse)
BRISKO_MTX_ALIAS(PSMTXInvXpose, C_MTXInvXpose)
BRISKO_MTX_ALIAS(PSMTXTrans, C_MTXTrans)
BRISKO_MTX_ALIAS(PSMTXTransApply, C_MTXTransApply)
BRISKO_MTX_ALIAS(PSMTXScale, C_MTXScale)
BRISKO_MTX_ALIAS(PSMTXScaleApply, C_MTXScaleApply)
BRISKO_MTX_ALIAS(PSMTXRotRad, C_MTXRotRad)
BRISKO_MTX_ALIAS(PSMTXRotTrig, C_MTXRotTrig)
BRISKO_MTX_ALIAS(PSMTXRotAxisRad, C_MTXRotAxisRad)
BRISKO_MTX_ALIAS(PSMTXQuat, C_MTXQuat)
BRISKO_MTX_ALIAS(PSMTXMultVec, C_MTXMultVec)
BRISKO_MTX_ALIAS(PSMTXMultVecSR, C_MTXMultVecSR)
BRISKO_MTX_ALIAS(PSMTXMultVecArray, C_MTXMultVecArray)
BRISKO_MTX_ALIAS(PSVECAdd, C_VECAdd)
BRISKO_MTX_ALIAS(PSVECSubtract, C_VECSubtract)
BRISKO_MTX_ALIAS(PSVECScale, C_VECScale)
BRISKO_MTX_ALIAS(PSVECNormalize, C_VECNormalize)
BRISKO_MTX_ALIAS(PSVECMag, C_VECMag)
BRISKO_MTX_ALIAS(PSVECSquareMag, C_VECSquareMag)
BRISKO_MTX_ALIAS(PSVECDotProduct, C_VECDotProduct)
BRISKO_MTX_ALIAS(PSVECCrossProduct, C_VECCrossProduct)
BRISKO_MTX_ALIAS(PSVECDistance, C_VECDistance)
BRISKO_MTX_ALIAS(PSVECSquareDistance, C_VECSquareDistance)
BRISKO_MTX_ALIAS(PSQUATMultiply, C_QUATMultiply)
BRISKO_MTX_ALIAS(PSQUATNormalize, C_QUATNormalize)
BRISKO_MTX_ALIAS(MTXIdentity, C_MTXIdentity)
BRISKO_MTX_ALIAS(MTXCopy, C_MTXCopy)
BRISKO_MTX_ALIAS(MTXConcat, C_MTXConcat)
BRISKO_MTX_ALIAS(MTXTranspose, C_MTXTranspose)
BRISKO_MTX_ALIAS(MTXInverse, C_MTXInverse)
BRISKO_MTX_ALIAS(MTXInvXpose, C_MTXInvXpose)
BRISKO_MTX_ALIAS(MTXTrans, C_MTXTrans)
BRISKO_MTX_ALIAS(MTXTransApply, C_MTXTransApply)
BRISKO_MTX_ALIAS(MTXScale, C_MTXScale)
BRISKO_MTX_ALIAS(MTXScaleApply, C_MTXScaleApply)
BRISKO_MTX_ALIAS(MTXRotRad, C_MTXRotRad)
BRISKO_MTX_ALIAS(MTXRotTrig, C_MTXRotTrig)
BRISKO_MTX_ALIAS(MTXRotAxisRad, C_MTXRotAxisRad)
BRISKO_MTX_ALIAS(MTXQuat, C_MTXQuat)
BRISKO_MTX_ALIAS(MTXLookAt, C_MTXLookAt)
BRISKO_MTX_ALIAS(MTXMultVec, C_MTXMultVec)
BRISKO_MTX_ALIAS(MTXMultVecSR, C_MTXMultVecSR)
BRISKO_MTX_ALIAS(MTXLightFrustum, C_MTXLightFrustum)
BRISKO_MTX_ALIAS(MTXLightPerspective, C_MTXLightPerspective)
BRISKO_MTX_ALIAS(MTXLightOrtho, C_MTXLightOrtho)
BRISKO_MTX_ALIAS(MTXFrustum, C_MTXFrustum)
BRISKO_MTX_ALIAS(MTXPerspective, C_MTXPerspective)
BRISKO_MTX_ALIAS(MTXOrtho, C_MTXOrtho)
BRISKO_MTX_ALIAS(MTX44Identity, C_MTX44Identity)
BRISKO_MTX_ALIAS(MTX44Copy, C_MTX44Copy)
BRISKO_MTX_ALIAS(MTX44Concat, C_MTX44Concat)
BRISKO_MTX_ALIAS(VECAdd, C_VECAdd)
BRISKO_MTX_ALIAS(VECSubtract, C_VECSubtract)
BRISKO_MTX_ALIAS(VECScale, C_VECScale)
BRISKO_MTX_ALIAS(VECNormalize, C_VECNormalize)
BRISKO_MTX_ALIAS(VECMag, C_VECMag)
BRISKO_MTX_ALIAS(VECSquareMag, C_VECSquareMag)
BRISKO_MTX_ALIAS(VECDotProduct, C_VECDotProduct)
BRISKO_MTX_ALIAS(VECCrossProduct, C_VECCrossProduct)
BRISKO_MTX_ALIAS(VECDistance, C_VECDistance)
BRISKO_MTX_ALIAS(VECSquareDistance, C_VECSquareDistance)
BRISKO_MTX_ALIAS(VECReflect, C_VECReflect)
BRISKO_MTX_ALIAS(VECHalfAngle, C_VECHalfAngle)
BRISKO_MTX_ALIAS(QUATMultiply, C_QUATMultiply)
BRISKO_MTX_ALIAS(QUATNormalize, C_QUATNormalize)
BRISKO_MTX_ALIAS(QUATMtx, C_QUATMtx)
BRISKO_MTX_ALIAS(QUATSlerp, C_QUATSlerp)
#undef BRISKO_MTX_ALIAS

inline void MTXRotDeg(Mtx m, char axis, float deg) { C_MTXRotRad(m, axis, MTXDegToRad(deg)); }
