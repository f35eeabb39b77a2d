/*
 * Fades a dark ring in and out round a focal point, and draws the players' shields after the
 * world. An effect goes from FADING_IN to ON by time alone and waits there until TransitionToEnd;
 * when the fade-out ends it sets mFinished, and the manager's Update takes the slot back. Callers
 * hold a GUID made of serial and slot, not a pointer, so an old id for a reused slot finds
 * nothing. The manager's Initialize must run before AddEffect can succeed, because the free stack
 * starts out empty. The shield effect stands apart and registers itself with the engine's
 * full-screen manager.
 */
#include "minigames/flight/dsfullscreenfx.h"

#include "engine/render/cachedmodel.h"
#include "engine/render/engine.h"
#include "engine/render/scene.h"
#include "foundation/math/hmangle.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/singledraw.h"
#include "graphics/runtime/viewport.h"
#include "minigames/flight/dscommon.h"
#include "minigames/flight/mgdartshootout.h"

namespace {
constexpr float kTwoPi = 6.28318530717958648f;
constexpr float kInnerRadius = 0.06f;
constexpr float kOuterRadius = 0.8f;
}  // namespace

void DSFullScreenFx::Initialize(const hmVector3& focal) {
  mFocalPoint = focal;
  mState = FADING_IN;
  mBlend.Start(0.0f, 1.0f, kFadeInMs);
  mFinished = false;
  mInUse = true;
}

void DSFullScreenFx::TransitionToEnd() {
  mBlend.Start(1.0f, 0.0f, kFadeOutMs);
  mState = FADING_OUT;
}

void DSFullScreenFx::Update(int ms) {
  // Elapsed time is cut to the duration, so the equality test below marks the end of a fade: at 90
  // of 100 ms, a step of 16 gives 106, cut to 100. In ON the blend rests at its end and nothing
  // changes.
  if (mBlend.mElapsed < mBlend.mDuration) {
    mBlend.mElapsed += ms;
    if (mBlend.mElapsed > mBlend.mDuration) mBlend.mElapsed = mBlend.mDuration;
  }
  if (mBlend.mElapsed != mBlend.mDuration) return;
  if (mState == FADING_IN) {
    mState = ON;
  } else if (mState == FADING_OUT) {
    mState = DONE;
    mFinished = true;
  }
}

int DSFullScreenFx::GetAlpha() const { return static_cast<int>(255.0f * mBlend.GetCurrentValue()) & 0xFF; }

void DSFullScreenFx::BuildStrip(const hmVector3& player, const hmVector3& right, const hmVector3& up,
                                DSVignetteVertex out[2 * kPairs]) const {
  hmVector3 focal, player2, bend;
  DSRenderingPosUp(mFocalPoint, focal, bend);
  DSRenderingPosUp(player, player2, bend);
  const int a = GetAlpha();
  for (int i = 0; i < kPairs; ++i) {
    // Pairs stand 36 degrees apart, so pair 10 points the same way as pair 0 and closes the ring.
    // Inner and outer vertices alternate, as the triangle strip needs to span the band between the
    // circles.
    const hmAngle t(kTwoPi * static_cast<float>(i) / 10.0f);
    const hmVector3 d = t.AsDir();
    const hmVector3 v = right * d.x + up * d.z;
    out[2 * i] = {focal + v * kInnerRadius, VornGL::Colour(0, 204, 204, 221)};
    out[2 * i + 1] = {player2 + v * kOuterRadius, VornGL::Colour(a, 0, 0, 0)};
  }
}

void DSFullScreenFx::Render() {
  const MGDartShootout* game = MGDartShootout::Get();
  if (game == nullptr) return;
  DSVignetteVertex strip[2 * kPairs];
  BuildStrip(game->mPlayerPos, game->mX, game->mY, strip);
  VornGL::DrawGouraud drawer;
  drawer.Init(512);
  auto* state = static_cast<VornGL::GeoPrimStateExtension*>(drawer.GetState());
  state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  // The ring must cover what is already on screen whatever its depth, and leave the depth buffer
  // untouched.
  state->SetDepthTestMethod(VornGL::DEPTH_ALWAYS);
  state->SetZWritesEnable(false);
  drawer.Begin(VornGL::PRIM_TRIANGLE_STRIP);
  for (const DSVignetteVertex& v : strip) drawer.AddVertex(COORD3(v.mPos.x, v.mPos.y, v.mPos.z), v.mColour);
  drawer.End();
}

void DSFullScreenFxManager::Initialize() {
  // Filled in reverse so that slot 0 is popped first. mTop indexes the next slot to hand out, and
  // -1 means none is free.
  for (int i = 0; i < kMaxEffects; ++i) mFreeStack[i] = static_cast<uint16_t>(kMaxEffects - 1 - i);
  mTop = kMaxEffects - 1;
  mInitialized = true;
}

void DSFullScreenFxManager::UnInitialize() {
  // Slots are not pushed back here, since Initialize rebuilds the whole stack.
  for (DSFullScreenFx& fx : mEffects)
    if (fx.mInUse) fx.UnInitialize();
  mInitialized = false;
}

GUID DSFullScreenFxManager::AddEffect(const hmVector3& focal) {
  // A vignette started while the last one still fades out takes another slot;
  // with all taken there is none this time.
  if (mTop < 0) return GUID_BAD;
  const uint16_t slot = mFreeStack[mTop--];
  const GUID id(mSerial, slot);
  // Serials run from 0 to 0xFFFD and then start again at 0.
  mSerial = mSerial >= 0xFFFD ? 0 : static_cast<uint16_t>(mSerial + 1);
  mEffects[slot].Initialize(focal);
  mEffects[slot].mGuid = id;
  return id;
}

DSFullScreenFx* DSFullScreenFxManager::GetEffect(GUID id) {
  if (id == GUID_BAD) return nullptr;
  const unsigned slot = id.GetSlot();
  if (slot >= static_cast<unsigned>(kMaxEffects)) return nullptr;
  DSFullScreenFx& fx = mEffects[slot];
  return fx.mInUse && fx.mGuid == id ? &fx : nullptr;
}

void DSFullScreenFxManager::EndEffect(GUID id) {
  if (DSFullScreenFx* fx = GetEffect(id)) fx->TransitionToEnd();
}

void DSFullScreenFxManager::Update(int ms) {
  for (DSFullScreenFx& fx : mEffects)
    if (fx.mInUse) fx.Update(ms);
  // An effect is released in the same call that ends its fade, so Render skips it and its id stops
  // resolving at once.
  for (int i = 0; i < kMaxEffects; ++i) {
    DSFullScreenFx& fx = mEffects[i];
    if (!fx.mInUse || !fx.mFinished) continue;
    fx.UnInitialize();
    if (mTop < kMaxEffects - 1) mFreeStack[++mTop] = static_cast<uint16_t>(i);
  }
}

void DSFullScreenFxManager::Render() {
  for (DSFullScreenFx& fx : mEffects)
    if (fx.mInUse) fx.Render();
}

DSShieldEffect::DSShieldEffect() {
  for (hmMatrix4& m : mMatrices) hmSetIdentity(m);
  if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) fx->AddEffect(this);
}

DSShieldEffect::~DSShieldEffect() {
  if (Ren::FullScreenEffectsManager* fx = Ren::FullScreenEffectsManager::GetInstance()) fx->RemoveEffect(this);
}

// Also makes the shield visible. Only the pointer is stored, so the model must outlive its use
// here.
void DSShieldEffect::Set(int player, Ren::CachedModel* model, const hmMatrix4& matrix) {
  if (player < 0 || player >= kDSMaxPlayers) return;
  mModels[player] = model;
  mMatrices[player] = matrix;
  mVisible[player] = true;
}

void DSShieldEffect::DrawPostWorld(Ren::SceneContext& context) {
  // With the depth cleared, the world cannot hide a shield, and with depth writes off one shield
  // does not hide another.
  if (VornGL::ViewPort* vp = context.GetViewPort()) vp->ClearViewPort(VornGL::CLEAR_DEPTH);
  Ren::Engine* engine = Ren::Engine::GetInstance();
  VornGL::RenderContext* rc = engine != nullptr ? engine->GetRenderContext() : nullptr;
  if (rc != nullptr) rc->SetZWritesEnable(false);
  for (int p = 0; p < kDSMaxPlayers; ++p) {
    if (!mVisible[p] || mModels[p] == nullptr) continue;
    // The scale belongs to the engine, not the model, so it goes back to 255 after each draw;
    // otherwise later draws would be faded too.
    if (engine != nullptr) engine->mAlphaScale = kShieldAlpha;
    mModels[p]->Draw(mMatrices[p], false);
    if (engine != nullptr) engine->mAlphaScale = 255;
  }
  if (rc != nullptr) rc->SetZWritesEnable(true);
}
