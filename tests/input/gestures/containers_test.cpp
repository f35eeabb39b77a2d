/*
 * Checks the storage rules under the gesture code: when the vector grows, shrinks or fails, what
 * the ring returns by age, and how the sequence editor fills the definition managers that the
 * other code reads.
 */
#include "input/gestures/circularbuffer.h"
#include "input/gestures/sequenceeditor.h"
#include "input/gestures/zembavector.h"
#include "tests/input/gestures/zembatest.h"

namespace {

using namespace zembatest;

using ZembaContainers = ZembaTest;

TEST_F(ZembaContainers, VectorGrowsByDoublingAndKeepsCapacityWhenAsked) {
  ZembaVector<int> v;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(v.push_back(i));
  // The fifth element does not fit in 4, so doubling ends at 8.
  EXPECT_EQ(v.capacity(), 8u);
  // Erasing below a quarter of the capacity shrinks; keep capacity stops that.
  ZembaVector<int> kept;
  kept.SetKeepCapacity(true);
  for (int i = 0; i < 8; ++i) kept.push_back(i);
  while (!kept.empty()) kept.erase(0);
  EXPECT_EQ(kept.capacity(), 8u);
  // The size goes from 5 to 2 here. The fourth erase leaves 1, and 1 < 2 cuts the capacity from 8
  // to 2.
  v.erase(0);
  v.erase(0);
  v.erase(0);
  EXPECT_EQ(v.size(), 2u);  // 2 < 8 / 4 is false: no shrink yet
  v.erase(0);
  EXPECT_EQ(v.capacity(), 2u);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], 4);
}

TEST_F(ZembaContainers, VectorThatCannotGrowKeepsItsElementsAndTurnsInvalid) {
  ZembaVector<int> v;
  v.push_back(7);
  // Allocations made so far give the index of the next one, so the growth for the second push
  // fails; -1 ends the failures.
  platform_.FailFrom(platform_.Allocations());
  EXPECT_FALSE(v.push_back(8));
  EXPECT_FALSE(v.IsValid());
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], 7);
  platform_.FailFrom(-1);
}

TEST_F(ZembaContainers, RingReadsByAgeAndClearingKeepsTheStoredValues) {
  CircularBuffer<int, 3> r;
  // Four pushes into three slots overwrite the 1, so ages 0 to 2 read 4, 3, 2. Clear resets the
  // position and the count, so an index has to be checked against Count.
  for (int i = 1; i <= 4; ++i) r.Push(i);
  EXPECT_EQ(r.Count(), 3);
  EXPECT_EQ(r[0], 4);
  EXPECT_EQ(r[2], 2);
  r.Clear();
  EXPECT_EQ(r.Count(), 0);
  EXPECT_EQ(r[0], 3);  // slot 0 holds the third push
}

TEST_F(ZembaContainers, EditorMakesOneMachineDefinitionPerName) {
  SequenceEditor* e = SequenceEditor::GetInstance();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->MachineNew("DEFAULT_MACHINE"));
  EXPECT_FALSE(e->MachineNew("DEFAULT_MACHINE"));
  EXPECT_EQ(MachineDefinitionManager::Peek()->definitions.size(), 1u);
  EXPECT_EQ(e->GetControllerId(), 16);
}

TEST_F(ZembaContainers, EditorDualTransitionAdoptsTheTwoAfterIt) {
  SequenceDefinition* s = SequenceDefinitionManager::Peek()->New("S");
  SequenceEditor* e = SequenceEditor::GetInstance();
  ASSERT_TRUE(e->TransitionNew("S", FACTORY_MAGNITUDE_PEAK, 0));
  ASSERT_TRUE(e->TransitionNew("S", FACTORY_ACCELEROMETER_AT_REST, 1));
  // Inserting at 0 moves the peak to slot 1 and the at-rest check to slot 2, and the dual takes
  // them from there. Its children must therefore be added before it.
  ASSERT_TRUE(e->TransitionNew("S", FACTORY_DUAL_DEVICE_TRANSITION, 0));
  ASSERT_EQ(s->GetTransitionCount(), 3u);
  const TransitionDefinition* dual = s->GetTransition(0);
  EXPECT_EQ(dual->GetRunTimeType(), FACTORY_DUAL_DEVICE_TRANSITION);
  EXPECT_EQ(dual->GetChild(0), s->GetTransition(1));
  EXPECT_EQ(dual->GetChild(1), s->GetTransition(2));
  EXPECT_EQ(dual->GetNumberOfTotalDescendants(), 2);
  const auto* peak = static_cast<const MagnitudePeak*>(s->GetTransition(1));
  EXPECT_EQ(peak->maximum, 1200.0f);
  EXPECT_EQ(peak->direction.v.z, 40.0f);
  // An unknown type and an unknown sequence name are both refused.
  EXPECT_FALSE(e->TransitionNew("S", FactoryType(12), 0));
  EXPECT_FALSE(e->TransitionNew("missing", FACTORY_MAGNITUDE_PEAK, 0));
}

}  // namespace
