// The rows of a debug menu: a plain action, a switch over a bool owned
// elsewhere, and a row that opens a submenu it owns.
#pragma once

class DebugMenu;
class IMenuRenderer;

class MenuWidget {
 public:
  enum Actions : int { ACTION_LEFT = 0, ACTION_RIGHT = 1, ACTION_SELECT = 2 };
  static constexpr int kValueColumn = 450;
  static constexpr unsigned int kColour = 0xFFFFFFFFu;
  static constexpr unsigned int kFocusedColour = 0xFF50FFFFu;

  // The width is not used; every row passes height 20 until it is sized.
  MenuWidget(const char* label, int height, int width, void (*callback)());
  virtual ~MenuWidget() = default;
  MenuWidget(const MenuWidget&) = delete;
  MenuWidget& operator=(const MenuWidget&) = delete;

  virtual void Render(const IMenuRenderer* renderer, int x, int y) const;
  virtual void OnGainFocus();
  virtual void OnLoseFocus();
  virtual void OnAction(Actions action, bool repeat);

  // The row takes the height the renderer gives its label.
  void InitializeSize(const IMenuRenderer* renderer);

  const char* GetLabel() const { return mLabel; }
  int GetHeight() const { return mHeight; }
  bool IsFocused() const { return mFocused; }
  unsigned int GetColour() const { return mColour; }

  MenuWidget* mNext = nullptr;  // the next row of the same menu

 protected:
  int mValueColumn = kValueColumn;
  int mHeight;
  const char* mLabel;  // the caller's; not copied
  bool mFocused = false;
  bool mAcceptsRepeats = false;  // set by nothing: no row reacts to repeats
  unsigned int mColour = kColour;
  void (*mCallback)();
};

// Runs its callback when selected.
class ActionWidget : public MenuWidget {
 public:
  ActionWidget(const char* label, void (*callback)()) : MenuWidget(label, 20, 0, callback) {}
  ~ActionWidget() override = default;
};

// Shows a switch as "yes" or "no"; left and right flip it, select runs the
// callback without flipping it.
class BoolWidget : public MenuWidget {
 public:
  BoolWidget(const char* label, bool* value, void (*callback)() = nullptr)
      : MenuWidget(label, 20, 0, callback), mValue(value) {}
  ~BoolWidget() override = default;
  void Render(const IMenuRenderer* renderer, int x, int y) const override;
  void OnAction(Actions action, bool repeat) override;

 private:
  bool* mValue;
};

// Opens its submenu when selected; the submenu keeps its selection between
// visits and goes with the row.
class SubmenuWidget : public MenuWidget {
 public:
  SubmenuWidget(const char* label, DebugMenu* submenu) : MenuWidget(label, 20, 0, nullptr), mSubmenu(submenu) {}
  ~SubmenuWidget() override;
  void Render(const IMenuRenderer* renderer, int x, int y) const override;
  void OnGainFocus() override;
  void OnAction(Actions action, bool repeat) override;
  DebugMenu* GetSubmenu() const { return mSubmenu; }

 private:
  DebugMenu* mSubmenu;  // owned
};
