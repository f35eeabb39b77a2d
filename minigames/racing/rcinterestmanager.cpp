/*
 * Keeps a pool of timed race events and picks one at a time for each human. AddInterest files an
 * event with its lifetime; Update ages the events and passes each human's candidate on, to
 * ShowInterestCam, which opens or closes the window of a single human's race through mScale, and
 * to AddInterestHud for the overlay. Draw puts a frame around the window from the same mScale.
 * Initialize has to run first, since it marks the slots free and stores the scenes.
 */
#include "minigames/racing/rcinterestmanager.h"

#include "engine/cameras/camera.h"
#include "engine/cameras/cameramanager.h"
#include "graphics/runtime/singledraw.h"
#include "minigames/racing/rcchasecamera.h"
#include "minigames/racing/rccar.h"
#include "minigames/racing/rcrace.h"

namespace {

// WindowOptions and Draw also use half of these sizes, written out as 63 and 47.5, so the numbers
// have to change together.
constexpr float kWindowWidth = 126.0f;
constexpr float kWindowHeight = 95.0f;
constexpr float kWindowY = 40.0f;

RcCar* Car(int slot) {
  RcRace* race = RcRace::Get();
  return race != nullptr && slot >= 0 ? race->GetCar(slot) : nullptr;
}

bool IsDeactivated(int slot) {
  const RcCar* car = Car(slot);
  // A missing car counts as deactivated, so an event aimed at no car opens no window.
  return car == nullptr || car->IsDeactivated();
}

// Priorities 1 and 3 are seen by the target; the window follows the source.
int FocusCar(const RcInterest& i) {
  return i.mPriority == RC_INTEREST_ZAP_BY_ZAPPED || i.mPriority == RC_INTEREST_TACKS_BY_VICTIM ? i.mSource
                                                                                                : i.mTarget;
}

}  // namespace

RcInterestManager::~RcInterestManager() { mActive = false; }

Ren::SceneOptions RcInterestManager::WindowOptions(float scale, bool widescreen) {
  Ren::SceneOptions o;
  const float x0 = widescreen ? 455.0f : 450.0f;
  const float factor = widescreen ? 1.244444f : 1.0f;
  const float fov = widescreen ? Ren::Scene::CalcWidescreenFOV(60.0f) : 60.0f;
  o.mType = Ren::SceneOptions::TYPE_PERSPECTIVE;
  // Shrinks the window about its centre: at scale 0.5 x is 481.5 and the width 63, which puts the
  // middle at 513, as 450 + 63 does at full size.
  o.mX = x0 + 63.0f * (1.0f - scale);
  o.mY = kWindowY + 47.5f * (1.0f - scale);
  o.mWidth = kWindowWidth * scale;
  o.mHeight = kWindowHeight * scale;
  o.mNear = 0.2f;
  o.mFar = 125.0f;
  o.mFieldOfView = fov * scale;
  o.mAspect = factor * kWindowWidth / kWindowHeight;
  o.mNumLayers = 2;
  o.mCameraSlot = kCameraSlot;
  return o;
}

void RcInterestManager::Initialize(Ren::Scene* scene2D, Ren::Scene* scene3D, int humanCount, Ren::Scene* sky,
                                   bool widescreen) {
  // A zeroed slot has priority 0, which is RC_INTEREST_ZAP_BY_ZAPPER and not free, so the slots
  // must be reset before use.
  for (int i = 0; i < kNumSlots; ++i) ResetInterest(i);
  mHumans = humanCount;
  mWidescreen = widescreen;
  if (humanCount == 1) {
    mScene2D = scene2D;
    mScene3D = scene3D;
    mSky = sky;
    if (mScene2D != nullptr) mScene2D->AddEntity(0, this);
    InitializeInterestCam();
    mScale = 0.0f;
    mPictureInPicture = mActive = true;
  } else {
    mPictureInPicture = false;
  }
}

void RcInterestManager::UnInitialize() {
  if (mPictureInPicture && mScene2D != nullptr) mScene2D->RemoveEntity(0, this);
  mActive = false;
}

void RcInterestManager::ResetInterest(int slot) {
  // Whether a slot is free rests on mPriority alone; mPlayer keeps its old value. The slot number
  // is not checked.
  RcInterest& i = mInterests[slot];
  i.mSource = i.mTarget = i.mTime = -1;
  i.mPriority = RC_INTEREST_FREE;
}

void RcInterestManager::Reset() {
  mScale = 0.0f;
  if (mPictureInPicture) {
    if (mScene3D != nullptr) mScene3D->SetNumActiveViewPorts(1);
    if (mSky != nullptr) mSky->SetNumActiveViewPorts(1);
  }
  for (int s = 0; s < kNumSlots; ++s) {
    if (mInterests[s].mPriority == RC_INTEREST_FREE) continue;
    // Hides the overlays first, while the slots still tell whose they are. With one human the
    // overlay is on car 0 even when the event belongs to another player.
    RemoveInterestHud(mHumans == 1 ? 0 : mInterests[s].mPlayer);
  }
  for (int s = 0; s < kNumSlots; ++s) ResetInterest(s);
}

void RcInterestManager::InitializeInterestCam() {
  const Ren::SceneOptions o = WindowOptions(1.0f, mWidescreen);
  if (mScene3D != nullptr) {
    mScene3D->SetNumActiveViewPorts(2);
    mScene3D->SetViewPort(kCameraSlot, o);
  }
  CameraManager* cameras = CameraManager::Get();
  if (cameras != nullptr) {
    cameras->mNumActiveViewports = 2;
    cameras->Initialize(CAMERA_RCCHASE, kCameraSlot);
    if (Camera* c = cameras->GetRcChaseCamera(kCameraSlot)) c->Update(1);
  }
  if (mSky != nullptr) {
    Ren::SceneOptions far = o;
    far.mFar = 250.0f;
    far.mBackgroundColour = mSky->GetSceneOptions(0).mBackgroundColour;
    mSky->SetNumActiveViewPorts(2);
    mSky->SetViewPort(kCameraSlot, far);
    mSky->SetNumActiveViewPorts(1);
  }
  // The 3D scene goes back to one viewport, so the window is set up but stays closed until
  // ShowInterestCam turns it on.
  if (mScene3D != nullptr) mScene3D->SetNumActiveViewPorts(1);
}

void RcInterestManager::AddInterest(int player, int source, int target, int ms, RcInterestPriority priority) {
  if (priority == RC_INTEREST_FIRECRACKER) {
    for (int s = 0; s < kNumSlots; ++s) {
      const RcInterest& i = mInterests[s];
      // A new firecracker event clears those that share neither its source nor its target, and the
      // next loop clears those whose source is the given player. An event from 2 to 3 is thus
      // removed by one from 1 to 0.
      if (i.mPriority == RC_INTEREST_FIRECRACKER && i.mSource != source && i.mTarget != target) ResetInterest(s);
    }
    for (int s = 0; s < kNumSlots; ++s)
      if (mInterests[s].mPriority == RC_INTEREST_FIRECRACKER && mInterests[s].mSource == player) ResetInterest(s);
  }
  for (RcInterest& i : mInterests) {
    if (i.mPriority != RC_INTEREST_FREE) continue;
    i = RcInterest{player, source, target, ms, priority};
    return;
  }
}

void RcInterestManager::Update(int ms) {
  RcRace* race = RcRace::Get();
  // Outside racing nothing ages and the window keeps its size.
  if (race == nullptr || race->GetState() != RcRace::kRacingState) return;
  for (int s = 0; s < kNumSlots; ++s) {
    RcInterest& i = mInterests[s];
    if (i.mPriority == RC_INTEREST_FREE) continue;
    i.mTime -= ms;
    if (i.mTime <= 0) ResetInterest(s);
  }
  const bool window = mActive && mHumans == 1;
  for (int p = 0; p < mHumans; ++p) {
    int candidate = -1;
    for (int s = 0; s < kNumSlots; ++s) {
      const RcInterest& i = mInterests[s];
      if (i.mPriority == RC_INTEREST_FREE) continue;
      // With the window, firecracker events of other players count too; otherwise a human gets
      // just their own.
      const bool eligible = window ? (i.mPlayer == 0 || i.mPriority == RC_INTEREST_FIRECRACKER) : i.mPlayer == p;
      if (!eligible) continue;
      // Lower numbers win, and the strict comparison leaves a tie to the lower slot.
      if (candidate < 0 || i.mPriority < mInterests[candidate].mPriority) candidate = s;
    }
    if (window) {
      const RcCar* own = Car(0);
      const bool busy = own != nullptr && (own->IsFirecrackerOnboard() || own->IsSpinning());
      if (busy || candidate < 0 || IsDeactivated(mInterests[candidate].mTarget)) {
        ShowInterestCam(-1, ms);
        RemoveInterestHud(0);
      } else {
        ShowInterestCam(candidate, ms);
      }
    }
    if (candidate < 0)
      RemoveInterestHud(p);
    else if (!IsDeactivated(mInterests[candidate].mTarget))
      AddInterestHud(candidate);
  }
}

void RcInterestManager::ShowInterestCam(int slot, int ms) {
  // At 33 ms a step is 0.396, so growing from 0.1 to 1 takes three updates.
  const float step = kScalePerSecond * static_cast<float>(ms) / 1000.0f;
  if (slot != -1) {
    RcRace* race = RcRace::Get();
    const int cars = race != nullptr ? race->GetCarCount() : 0;
    for (int c = 0; c < cars; ++c)
      if (RcCar* car = race->GetCar(c)) car->SetPictureInPicture(false);
    if (RcCar* focus = Car(FocusCar(mInterests[slot]))) {
      focus->SetPictureInPicture(true);
      CameraManager* cameras = CameraManager::Get();
      if (auto* cam = static_cast<RcChaseCamera*>(cameras != nullptr ? cameras->GetRcChaseCamera(kCameraSlot)
                                                                      : nullptr)) {
        // The window's camera is led from here: lane positions and car position come from the car
        // followed now. While the window closes this block is skipped and the camera keeps the
        // last ones.
        cam->mLanePos = focus->GetLanePos();
        cam->mPrevLanePos = focus->GetSwitchOriginLanePos();
        cam->mCarPos = focus->GetActualPos();
      }
    }
    mScale = mScale + step < 1.0f ? mScale + step : 1.0f;
  } else {
    mScale = mScale - step < 1.0f ? mScale - step : 1.0f;
  }
  // The floor doubles as the closed state: at exactly 0.1 the second viewport is switched off, and
  // Draw uses the same test.
  if (mScale < kMinScale) mScale = kMinScale;
  if (mScale > kMinScale) {
    const Ren::SceneOptions o = WindowOptions(mScale, mWidescreen);
    if (mScene3D != nullptr) {
      mScene3D->SetViewPort(kCameraSlot, o);
      mScene3D->SetNumActiveViewPorts(2);
    }
    if (mSky != nullptr) {
      Ren::SceneOptions far = o;
      far.mFar = 250.0f;
      far.mBackgroundColour = mSky->GetSceneOptions(0).mBackgroundColour;
      mSky->SetViewPort(kCameraSlot, far);
      mSky->SetNumActiveViewPorts(2);
    }
  } else {
    if (mScene3D != nullptr) mScene3D->SetNumActiveViewPorts(1);
    if (mSky != nullptr) mSky->SetNumActiveViewPorts(1);
  }
}

// owner is the car whose player gets the overlay, shown the car it names.
void RcInterestManager::AddInterestHud(int slot) {
  const RcInterest& i = mInterests[slot];
  int owner = -1, shown = -1, kind = 0;
  switch (i.mPriority) {
    case RC_INTEREST_ZAP_BY_ZAPPER: owner = i.mSource, shown = i.mTarget, kind = 3; break;
    case RC_INTEREST_ZAP_BY_ZAPPED: owner = i.mTarget, shown = i.mSource, kind = 4; break;
    case RC_INTEREST_TACKS_BY_OWNER: owner = i.mSource, shown = i.mTarget, kind = 1; break;
    case RC_INTEREST_TACKS_BY_VICTIM: owner = i.mTarget, shown = i.mSource, kind = 2; break;
    case RC_INTEREST_FIRECRACKER:
      if (mHumans == 1) {
        if (i.mTarget == 0) return;
        owner = 0;
        shown = i.mTarget;
      } else {
        if (i.mSource == i.mTarget) return;
        // With several humans the owner is the end of the event that mPlayer stands for: for
        // source 1 and target 2, player 1 sees car 2 and player 2 sees car 1.
        owner = i.mPlayer == i.mSource ? i.mSource : i.mTarget;
        shown = owner == i.mSource ? i.mTarget : i.mSource;
      }
      kind = 0;
      break;
    default: return;
  }
  RcRace* race = RcRace::Get();
  RcCar* shownCar = Car(shown);
  RcCar* ownerCar = Car(owner);
  if (race == nullptr || shownCar == nullptr) return;
  race->SetPipOverlayValue(owner, shown, shownCar->GetController() == -1, shownCar->GetIcon(), kind);
  // The values are refreshed on each call, but visibility is switched just once; RemoveInterestHud
  // clears the flag again.
  if (ownerCar != nullptr && !ownerCar->IsOverlayShown()) {
    race->SetPipOverlayVisible(owner, true);
    ownerCar->SetOverlayShown(true);
  }
}

void RcInterestManager::RemoveInterestHud(int player) {
  RcCar* car = Car(player);
  if (car == nullptr || !car->IsOverlayShown()) return;
  if (RcRace* race = RcRace::Get()) race->SetPipOverlayVisible(player, false);
  car->SetOverlayShown(false);
}

void RcInterestManager::Draw(Ren::SceneContext&) {
  if (!mActive || mScale <= kMinScale) return;
  const float a = mWidescreen ? 1.334375f : 1.0f;
  const float c = mWidescreen ? 148.0f : 107.0f;
  const float x0 = mWidescreen ? 455.0f : 450.0f;
  const float w = kWindowWidth * a * mScale, h = kWindowHeight * mScale;
  const float cx = x0 + c + 63.0f * a * (1.0f - mScale), cy = 54.0f + 47.5f * (1.0f - mScale);
  // Pairs of outer and inner corners run round the frame, 4 units apart, and the first pair comes
  // again at the end to close the strip: ten vertices, eight triangles, two per side.
  const float corners[10][2] = {{0, 0}, {4, 4}, {w + 4, 0}, {w, 4}, {w + 4, h + 4}, {w, h}, {0, h + 4}, {4, h}, {0, 0}, {4, 4}};
  VornGL::DrawGouraud d;
  d.Init(512);
  auto* state = static_cast<VornGL::GeoPrimStateExtension*>(d.GetState());
  state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  state->SetDepthTestMethod(VornGL::DEPTH_LEQUAL);
  state->SetZWritesEnable(false);
  d.Begin(VornGL::PRIM_TRIANGLE_STRIP);
  for (const auto& v : corners) d.AddVertex(COORD3(cx + v[0], cy + v[1], -1.0f), VornGL::Colour(0x20006FFFu));
  d.End();
}
