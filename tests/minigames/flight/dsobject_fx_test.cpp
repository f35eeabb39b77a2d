// Course objects and the screen effects: objects from markers, the health
// object, the fade of a hit object, the vignette's blend, slots and strip,
// and the shields' visibility.
#include <gtest/gtest.h>

#include <cstring>

#include "dartshootout_fixture.h"
#include "foundation/base/assetmanager.h"

namespace dartstest {
namespace {

class CourseObjectTest : public DartShootoutTest {};

TEST_F(CourseObjectTest, MarkersZeroAndOneMakeACanAndAHealthObject) {
  MarkerSetAsset markers{};
  markers.mCount = 3;
  // The marker's value chooses the object: 0 a can, 1 a health object. 7 matches neither, so the
  // third marker is passed over and two objects are live.
  const int ids[3] = {0, 1, 7};
  for (int i = 0; i < 3; ++i) {
    markers.mValue2[i] = ids[i];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) markers.mMatrix[i][r][c] = r == c ? 1.0f : 0.0f;
    // The position is in the matrix's last row, so marker 1 stands at x = -40 + 1 = -39.
    markers.mMatrix[i][3][0] = -40.0f + static_cast<float>(i);
    markers.mMatrix[i][3][2] = -6.0f;
  }
  DSObjectManager objects;
  objects.Populate(&markers);
  EXPECT_EQ(objects.GetLiveCount(), 2);
  EXPECT_EQ(objects.GetObject(0).mType, DS_OBJECT_CAN);
  EXPECT_EQ(objects.GetObject(1).mType, DS_OBJECT_HEALTH);
  EXPECT_TRUE(Near(objects.GetObject(1).mPos, hmVector3(-39.0f, 0.0f, -6.0f)));
  EXPECT_FALSE(objects.GetObject(2).mActive);
  objects.UnInitialize();
}

TEST_F(CourseObjectTest, AHealthObjectGivesThreeHealthOnce) {
  Team();
  // Health stops at 10, so 9 + 3 gives 10 and not 12, while 5 + 3 gives the full 8.
  struct Row {
    int before, after;
  } rows[] = {{9, 10}, {5, 8}};
  for (const Row& r : rows) {
    game_->SetTeamHealth(r.before);
    DSObject health;
    health.Initialize(hmVector3(0, 0, -5), DS_OBJECT_HEALTH);
    EXPECT_TRUE(health.SetCollided());
    // The second hit is refused and adds nothing; otherwise the row that starts at 5 would end
    // above 8.
    EXPECT_FALSE(health.SetCollided());
    EXPECT_EQ(game_->GetTeamHealth(), r.after) << r.before;
  }
  DSObject can;
  can.Initialize(hmVector3(0, 0, -5), DS_OBJECT_CAN);
  game_->SetTeamHealth(4);
  can.SetCollided();
  EXPECT_EQ(game_->GetTeamHealth(), 4);
}

TEST_F(CourseObjectTest, AHitObjectFadesOverItsLastFifthOfASecondAndGoes) {
  MarkerSetAsset markers{};
  markers.mCount = 1;
  markers.mValue2[0] = 0;
  DSObjectManager objects;
  objects.Populate(&markers);
  DSObject& can = objects.GetObject(0);
  EXPECT_EQ(can.GetDrawAlpha(), 255);
  can.SetCollided();
  // A hit object lives for 1000 ms and is opaque for the first 800. At 900 half of the last 200 ms
  // is left, so alpha is 255 x 100 / 200 = 127 after truncation. It is still active at 999 and
  // gone at 1000.
  objects.Update(800);
  EXPECT_EQ(can.GetDrawAlpha(), 255);
  objects.Update(100);
  EXPECT_EQ(can.GetDrawAlpha(), 127);
  objects.Update(99);
  EXPECT_TRUE(can.mActive);
  objects.Update(1);
  EXPECT_FALSE(can.mActive);
  EXPECT_EQ(objects.GetLiveCount(), 0);
}

TEST_F(CourseObjectTest, TheVignetteFadesInAndOut) {
  DSFullScreenFxManager* fx = Fx();
  const GUID first = fx->AddEffect(hmVector3(0, 1, -5));
  EXPECT_EQ(first.GetValue(), 0u);
  DSFullScreenFx* v = fx->GetEffect(first);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetAlpha(), 0);
  // The fade in takes 100 ms, so 50 ms gives half of 255, truncated to 127. The fade out takes 300
  // ms and passes the same value at 150.
  fx->Update(50);
  EXPECT_EQ(v->GetAlpha(), 127);
  fx->Update(50);
  EXPECT_EQ(v->GetAlpha(), 255);
  EXPECT_EQ(v->mState, DSFullScreenFx::ON);
  fx->Update(500);
  EXPECT_EQ(v->GetAlpha(), 255);
  const GUID second = fx->AddEffect(hmVector3(0, 1, -5));
  // The handle keeps the serial in its upper 16 bits and the slot in the lower: 1 x 65536 + 1 =
  // 65537. The first handle is therefore 0, which is valid; test against GUID_BAD, not against 0.
  EXPECT_EQ(second.GetValue(), 65537u) << "slot 1, serial 1";
  fx->EndEffect(first);
  fx->Update(150);
  EXPECT_EQ(v->GetAlpha(), 127);
  fx->Update(149);
  // At 299 ms the entry is still taken, and ending an effect does not free its slot until the fade
  // is over.
  EXPECT_NE(fx->GetEffect(first), nullptr);
  fx->Update(1);
  EXPECT_EQ(fx->GetEffect(first), nullptr) << "free after 300 ms";
  EXPECT_EQ(fx->GetEffect(GUID_BAD), nullptr);
  EXPECT_EQ(fx->GetEffect(GUID(0, 8)), nullptr) << "a slot part of 8 or more finds nothing";
  fx->EndEffect(first);  // gone: nothing happens
}

TEST_F(CourseObjectTest, TheVignettesFirstPairLiesRoundTheFocalPointAndThePlayer) {
  DSFullScreenFx v;
  v.Initialize(hmVector3(1.0f, 2.0f, -5.0f));
  // Sets the blend to the end of its 100 ms fade in, so the strip is built at full strength
  // without running updates.
  v.mBlend.mElapsed = 100;
  DSVignetteVertex strip[2 * DSFullScreenFx::kPairs];
  const hmVector3 right(1.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f), player(0.0f, 1.0f, -0.43f);
  v.BuildStrip(player, right, up, strip);
  // Vertices come in pairs. The even one lies on a circle of radius 0.06 round the focal point, 2
  // + 0.06 = 2.06, and the odd one on a circle of 0.8 round the player, 1 + 0.8 = 1.8.
  EXPECT_TRUE(Near(strip[0].mPos, hmVector3(1.0f, 2.06f, -5.0f)));
  EXPECT_TRUE(Near(strip[1].mPos, hmVector3(0.0f, 1.8f, -0.43f)));
  EXPECT_EQ(strip[0].mColour.value, VornGL::Colour(0, 204, 204, 221).value);
  EXPECT_EQ(strip[1].mColour.value, VornGL::Colour(255, 0, 0, 0).value);
  // A quarter turn on (i = 2.5 is not a vertex; i = 5 is half a turn).
  EXPECT_TRUE(Near(strip[10].mPos, hmVector3(1.0f, 2.0f - 0.06f, -5.0f), 1e-3f));
  EXPECT_TRUE(Near(strip[40].mPos, strip[0].mPos, 1e-3f)) << "twice round";
}

TEST_F(CourseObjectTest, BulletTimeStartedAgainAndAgainRunsOutOfVignettesSafely) {
  Fx();
  // Each round leaves one more vignette fading for 300 ms, and ten rounds last 100 ms in all, so
  // no slot is freed in time. Rounds 0 to 7 take the eight slots; the last two find none and must
  // still start and stop bullet time.
  for (int i = 0; i < 10; ++i) {
    game_->EnableBulletTime(hmVector3(0, 1, -5));
    if (i < 8) {
      EXPECT_NE(game_->mBulletTimeEffect, GUID_BAD) << i;
    }
    game_->DisableBulletTime();
    game_->mFullScreenFxManager->Update(10);  // B pressed and released within the fade-out
  }
  game_->EnableBulletTime(hmVector3(0, 1, -5));
  EXPECT_EQ(game_->mBulletTimeEffect, GUID_BAD) << "all eight still fade out";
  game_->DisableBulletTime();
  // 300 ms finishes even the youngest fade, so bullet time gets a vignette again.
  game_->mFullScreenFxManager->Update(300);
  game_->EnableBulletTime(hmVector3(0, 1, -5));
  EXPECT_NE(game_->mBulletTimeEffect, GUID_BAD);
  game_->DisableBulletTime();
}

TEST_F(CourseObjectTest, RaisedShieldsAreShownAndLoweredOnesAreNot) {
  game_->mPlayerCount = 2;
  game_->mShieldEffect = new DSShieldEffect;
  DSDartGun* a = Gun(0);
  DSDartGun* b = Gun(1);
  a->RenderTranslucent();
  // Visibility changes in RenderTranslucent, from the state the last Update left. Keep the order
  // update, render, query; asking straight after RaiseShield or LowerShield would give the old
  // answer.
  EXPECT_FALSE(game_->mShieldEffect->IsVisible(0)) << "not drawn before its first update";
  a->RaiseShield();
  b->RaiseShield();
  a->Update(150);
  b->Update(150);
  a->RenderTranslucent();
  b->RenderTranslucent();
  EXPECT_TRUE(game_->mShieldEffect->IsVisible(0));
  EXPECT_TRUE(game_->mShieldEffect->IsVisible(1));
  b->LowerShield();
  b->Update(151);
  b->RenderTranslucent();
  EXPECT_FALSE(game_->mShieldEffect->IsVisible(1));
}

}  // namespace
}  // namespace dartstest
