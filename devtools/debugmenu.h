// The developer menu's tree: menus of rows that a developer steps through,
// switches, runs or opens. The tree knows nothing of the game; it draws through
// an IMenuRenderer and acts through the switches and callbacks its rows hold.
#pragma once

class MenuWidget;

// How the menu is drawn and how tall its rows are.
class IMenuRenderer {
 public:
  virtual ~IMenuRenderer() = default;
  virtual void Print(int x, int y, unsigned int colour, const char* text) const = 0;
  virtual void RenderBackground(unsigned int colour) const = 0;
  virtual void GetStringSize(const char* text, int* width, int* height) const = 0;
};

class DebugMenu {
 public:
  static constexpr int kLeft = 20;
  static constexpr int kTop = 20;
  static constexpr int kRightLimit = 600;
  // A row is drawn, and counts as on screen, only while its bottom edge
  // (top + the heights of the rows above it and its own) stays within this.
  static constexpr int kLowerLimit = 430;
  static constexpr int kRowIndent = 15;
  static constexpr unsigned int kBackgroundColour = 0x77FFFFFFu;

  // A new empty menu, the building target. With a parent it becomes that
  // menu's last row (a submenu row of the same name); without one it becomes
  // the root and the current menu unless a root exists. Null when the default
  // pool has no room.
  static DebugMenu* Create(const char* name, DebugMenu* parent);
  static void AddWidgetToNewestMenu(MenuWidget* widget);
  static void EndNewestMenu();
  static void Destroy(const DebugMenu* menu);

  // The current menu, when there is one and the menu is open.
  static void Render();
  // Navigation of the current menu; they move the selection whether or not
  // the menu is shown.
  static void EventUp();
  static void EventDown();
  static void EventLeft(bool repeat);
  static void EventRight(bool repeat);
  static void EventSelect();
  static void EventCancel();

  virtual ~DebugMenu();
  DebugMenu(const DebugMenu&) = delete;
  DebugMenu& operator=(const DebugMenu&) = delete;

  void AddWidget(MenuWidget* widget);
  MenuWidget* GetWidget(int index) const;
  void ActionUp();
  void ActionDown();
  void ActionLeft(bool repeat);
  void ActionRight(bool repeat);
  void ActionSelect();
  void ActionCancel();
  void DoRender(const IMenuRenderer* renderer) const;
  bool SelectionFitsOnScreen() const;

  DebugMenu* GetParent() const { return mParent; }
  const char* GetName() const { return mName; }
  int GetSelection() const { return mSelection; }
  int GetFirstVisible() const { return mFirstVisible; }
  int GetRowCount() const { return mRowCount; }

  static DebugMenu* sRootMenu;
  static DebugMenu* sNewestMenu;
  static DebugMenu* sCurrentMenu;
  static IMenuRenderer* sRenderer;
  static bool sActive;

 private:
  DebugMenu() = default;

  DebugMenu* mParent = nullptr;
  int mLeft = kLeft;
  int mTop = kTop;
  int mRightLimit = kRightLimit;
  int mLowerLimit = kLowerLimit;
  unsigned int mBackgroundColour = kBackgroundColour;
  int mSelection = -1;
  int mFirstVisible = -1;
  const char* mName = nullptr;  // the caller's; not copied
  MenuWidget* mRows = nullptr;  // owned, in the order they were added
  int mRowCount = 0;
};

// Draws the current menu while the menu is open.
void DebugMenuDraw();
// Deletes the renderer and the whole tree and closes the menu.
void DebugMenuShutdown();
