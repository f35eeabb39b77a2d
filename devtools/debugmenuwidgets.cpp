/*
 * Implements how menu rows measure, colour and draw themselves and how they react to left, right
 * and select. The base row runs its callback on select; the switch and submenu rows call the base
 * first and then add their own reaction.
 */
#include "devtools/debugmenuwidgets.h"

#include <cstdio>

#include "devtools/debugmenu.h"

MenuWidget::MenuWidget(const char* label, int height, int, void (*callback)())
    : mHeight(height), mLabel(label), mCallback(callback) {}

void MenuWidget::InitializeSize(const IMenuRenderer* renderer) {
  if (renderer == nullptr) return;
  int width = 0;
  // Starts from the present height, so a renderer that leaves the value alone changes nothing.
  int height = mHeight;
  renderer->GetStringSize(mLabel, &width, &height);
  mHeight = height;
}

void MenuWidget::OnGainFocus() {
  mFocused = true;
  mColour = kFocusedColour;
}

void MenuWidget::OnLoseFocus() {
  mFocused = false;
  mColour = kColour;
}

void MenuWidget::Render(const IMenuRenderer* renderer, int x, int y) const { renderer->Print(x, y, mColour, mLabel); }

void MenuWidget::OnAction(Actions action, bool repeat) {
  if (repeat && !mAcceptsRepeats) return;
  if (action == ACTION_SELECT && mCallback != nullptr) mCallback();
}

void BoolWidget::Render(const IMenuRenderer* renderer, int x, int y) const {
  renderer->Print(x, y, mColour, mLabel);
  // The bool is read through the pointer at every draw, so it must outlive the row, and changes
  // made elsewhere show at once.
  renderer->Print(x + mValueColumn, y, mColour, *mValue ? "yes" : "no");
}

void BoolWidget::OnAction(Actions action, bool repeat) {
  // The base acts on select and the flip on left or right, so one action never does both.
  MenuWidget::OnAction(action, false);
  if (repeat && !mAcceptsRepeats) return;
  if (action == ACTION_LEFT || action == ACTION_RIGHT) *mValue = !*mValue;
}

SubmenuWidget::~SubmenuWidget() { DebugMenu::Destroy(mSubmenu); }

void SubmenuWidget::Render(const IMenuRenderer* renderer, int x, int y) const {
  char text[256];
  // Labels up to 253 characters fit with both brackets and the terminator; a longer one is cut and
  // loses its closing bracket.
  std::snprintf(text, sizeof text, "[%s]", mLabel);
  renderer->Print(x, y, mColour, text);
}

void SubmenuWidget::OnGainFocus() { MenuWidget::OnGainFocus(); }

void SubmenuWidget::OnAction(Actions action, bool repeat) {
  MenuWidget::OnAction(action, false);
  if (repeat && !mAcceptsRepeats) return;
  if (action == ACTION_SELECT) DebugMenu::sCurrentMenu = mSubmenu;
}
