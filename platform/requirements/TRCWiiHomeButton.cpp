#include "platform/requirements/TRCWiiHomeButton.h"

TRCHomeButton* gpHomeBtnMgr = nullptr;

TRCHomeButton* TRCHomeButton::Create() {
  if (gpHomeBtnMgr == nullptr) gpHomeBtnMgr = new TRCHomeButton();
  return gpHomeBtnMgr;
}

void TRCHomeButton::Destroy() {
  delete gpHomeBtnMgr;
  gpHomeBtnMgr = nullptr;
}

void TRCHomeButton::StartUpHomeMenu(bool) {
  if (mForbidden)
    ++mBanIcons;
  else
    ++mMenusOpened;
}
