/*
 * Builds, navigates, draws and tears down a tree of menus whose rows are linked widgets. Create
 * makes the new menu the building target, and EndNewestMenu steps that target back to the parent.
 * Input events go to the current menu, which moves its selection or passes the action to the
 * selected row; a submenu row answers select by making its own menu current. Drawing and scrolling
 * test rows against the same lower limit, so they agree on what is visible. The renderer has to be
 * set before rows are added, because AddWidget measures them with it.
 */
#include "devtools/debugmenu.h"

#include "devtools/debugmenuwidgets.h"
#include "foundation/base/MemMgr.h"

DebugMenu* DebugMenu::sRootMenu = nullptr;
DebugMenu* DebugMenu::sNewestMenu = nullptr;
DebugMenu* DebugMenu::sCurrentMenu = nullptr;
IMenuRenderer* DebugMenu::sRenderer = nullptr;
bool DebugMenu::sActive = false;

DebugMenu* DebugMenu::Create(const char* name, DebugMenu* parent) {
  DebugMenu* menu = new ("Debug Menu", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) DebugMenu;
  if (menu == nullptr) return nullptr;
  menu->mParent = parent;
  menu->mName = name;
  sNewestMenu = menu;
  if (parent != nullptr) {
    MenuWidget* row = new ("Debug SubmenuWidget", MemMgr::DEF_POOL, MemMgr::ALLOC_BOTTOM) SubmenuWidget(name, menu);
    if (row != nullptr) parent->AddWidget(row);
  } else if (sRootMenu == nullptr) {
    sRootMenu = menu;
    sCurrentMenu = menu;
  }
  return menu;
}

void DebugMenu::AddWidgetToNewestMenu(MenuWidget* widget) {
  if (sNewestMenu != nullptr) sNewestMenu->AddWidget(widget);
}

void DebugMenu::EndNewestMenu() {
  // The root has no parent, so it stays the building target however often this is called.
  if (sNewestMenu != nullptr && sNewestMenu->mParent != nullptr) sNewestMenu = sNewestMenu->mParent;
}

// The shared pointers move off the menu before it is deleted, the current and newest ones to its
// parent. Submenu rows call back here from their destructors, so deleting one menu frees its whole
// branch by recursion.
void DebugMenu::Destroy(const DebugMenu* menu) {
  if (menu == nullptr) return;
  if (menu == sRootMenu) sRootMenu = nullptr;
  if (menu == sCurrentMenu) sCurrentMenu = menu->mParent;
  if (menu == sNewestMenu) sNewestMenu = menu->mParent;
  delete menu;
}

DebugMenu::~DebugMenu() {
  for (MenuWidget* row = mRows; row != nullptr;) {
    // The link lives inside the row, so it is read before the row goes.
    MenuWidget* next = row->mNext;
    delete row;
    row = next;
  }
}

void DebugMenu::AddWidget(MenuWidget* widget) {
  if (widget == nullptr) return;
  // Measured once, here; with no renderer set the row keeps the height it was constructed with.
  widget->InitializeSize(sRenderer);
  widget->mNext = nullptr;
  if (mRows == nullptr) {
    // The first row takes selection and focus at once, so a selection of -1 means the menu is
    // empty.
    mRows = widget;
    mRowCount = 1;
    mSelection = 0;
    mFirstVisible = 0;
    widget->OnGainFocus();
    return;
  }
  MenuWidget* last = mRows;
  while (last->mNext != nullptr) last = last->mNext;
  last->mNext = widget;
  ++mRowCount;
}

MenuWidget* DebugMenu::GetWidget(int index) const {
  if (index < 0 || index >= mRowCount) return nullptr;
  MenuWidget* row = mRows;
  for (int i = 0; i < index && row != nullptr; ++i) row = row->mNext;
  return row;
}

void DebugMenu::ActionUp() {
  // Covers both the top row and the -1 of an empty menu, so the GetWidget calls below find a row.
  if (mSelection <= 0) return;
  GetWidget(mSelection)->OnLoseFocus();
  --mSelection;
  GetWidget(mSelection)->OnGainFocus();
  if (mFirstVisible > mSelection) mFirstVisible = mSelection;
}

void DebugMenu::ActionDown() {
  if (mSelection < 0 || mSelection >= mRowCount - 1) return;
  GetWidget(mSelection)->OnLoseFocus();
  // After the move the view scrolls down only as far as needed. With rows 20 high, a top of 20 and
  // a limit of 430, twenty rows end at 420 and a twenty-first would end at 440, so selecting index
  // 20 moves the first visible row from 0 to 1.
  ++mSelection;
  GetWidget(mSelection)->OnGainFocus();
  while (!SelectionFitsOnScreen() && mFirstVisible < mSelection) ++mFirstVisible;
}

void DebugMenu::ActionLeft(bool repeat) {
  if (MenuWidget* row = GetWidget(mSelection)) row->OnAction(MenuWidget::ACTION_LEFT, repeat);
}

void DebugMenu::ActionRight(bool repeat) {
  if (MenuWidget* row = GetWidget(mSelection)) row->OnAction(MenuWidget::ACTION_RIGHT, repeat);
}

void DebugMenu::ActionSelect() {
  if (MenuWidget* row = GetWidget(mSelection)) row->OnAction(MenuWidget::ACTION_SELECT, false);
}

void DebugMenu::ActionCancel() {
  if (mParent != nullptr) sCurrentMenu = mParent;
}

void DebugMenu::EventUp() {
  if (sCurrentMenu != nullptr) sCurrentMenu->ActionUp();
}
void DebugMenu::EventDown() {
  if (sCurrentMenu != nullptr) sCurrentMenu->ActionDown();
}
void DebugMenu::EventLeft(bool repeat) {
  if (sCurrentMenu != nullptr) sCurrentMenu->ActionLeft(repeat);
}
void DebugMenu::EventRight(bool repeat) {
  if (sCurrentMenu != nullptr) sCurrentMenu->ActionRight(repeat);
}
void DebugMenu::EventSelect() {
  if (sCurrentMenu != nullptr) sCurrentMenu->ActionSelect();
}
void DebugMenu::EventCancel() {
  if (sCurrentMenu != nullptr) sCurrentMenu->ActionCancel();
}

void DebugMenu::Render() {
  if (sCurrentMenu != nullptr && sActive) sCurrentMenu->DoRender(sRenderer);
}

void DebugMenu::DoRender(const IMenuRenderer* renderer) const {
  if (renderer == nullptr) return;
  renderer->RenderBackground(mBackgroundColour);
  int offset = 0;
  // In an empty menu the first visible index is -1, GetWidget gives null and only the background
  // is drawn.
  for (const MenuWidget* row = GetWidget(mFirstVisible); row != nullptr; row = row->mNext) {
    const int y = mTop + offset;
    if (y + row->GetHeight() > mLowerLimit) break;
    row->Render(renderer, mLeft + kRowIndent, y);
    offset += row->GetHeight();
  }
}

// The same rule as drawing: the selection is on screen when its row's bottom
// edge, counted from the menu's top, stays within the lower limit.
bool DebugMenu::SelectionFitsOnScreen() const {
  if (mSelection == -1 || mFirstVisible == -1) return true;
  int bottom = mTop;
  int index = mFirstVisible;
  for (const MenuWidget* row = GetWidget(mFirstVisible); row != nullptr; row = row->mNext, ++index) {
    bottom += row->GetHeight();
    if (bottom > mLowerLimit) return false;
    if (index == mSelection) return true;
  }
  // The rows ran out before the selection was met, as when it lies above the first visible row.
  return false;
}

void DebugMenuDraw() { DebugMenu::Render(); }

void DebugMenuShutdown() {
  delete DebugMenu::sRenderer;
  DebugMenu::sRenderer = nullptr;
  // Each submenu row destroys its menu, which hands the current and newest
  // menus up to the parent, so the whole chain ends at null with the root.
  DebugMenu::Destroy(DebugMenu::sRootMenu);
  // Destroy tests the root against these pointers before its rows are deleted. A submenu that was
  // current or newest hands the pointer to the root after that test, so these resets are needed to
  // clear it.
  DebugMenu::sCurrentMenu = nullptr;
  DebugMenu::sNewestMenu = nullptr;
  DebugMenu::sActive = false;
}
