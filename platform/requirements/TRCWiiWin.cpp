/*
 * Shows a message window with a caption and centred lines of text in one of seven languages, and a
 * separate row of small icons. Init has to come first: it sets up the font, pictures, viewport,
 * screen size and title. A ShowMessage call then puts the title into a localized text and passes
 * it to Set, which splits it into lines and restarts the fade, and each Render draws one step of
 * that fade. Both drawing paths share the window's viewport and drawer. Copies made through the
 * core handlers' hook belong to the window, which releases them in its destructor.
 */
#include "platform/requirements/TRCWiiWin.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/system/builtinfonts.h"
#include "foundation/system/creates.h"
#include "foundation/system/fontdraw.h"
#include "foundation/system/timerthread.h"
#include "graphics/runtime/rendercontext.h"
#include "graphics/runtime/state.h"
#include "graphics/runtime/tar.h"
#include "graphics/runtime/viewport.h"
#include "platform/requirements/TRCWiiCoreHandlers.h"

namespace {

// One language's strings. The rows of kTexts are filled by position, so the order of these fields
// must match them. A "%ls" is replaced by the game title, and a newline starts a new line in the
// window.
struct Texts {
  const char16_t* noDisc;
  const char16_t* retry;
  const char16_t* fatal;
  const char16_t* stop;
};

// English, French, German, Italian, Japanese, Spanish, Dutch.
const Texts kTexts[7] = {
    {u"Please insert the %ls Game Disc.",
     u"The Game Disc could not be read.\nPlease read the Wii Operations Manual for more information.",
     u"An error has occurred.\nPress the Eject Button, remove the Game Disc, and turn the power off.\nPlease read "
     u"the Wii Operations Manual for more information.",
     u"Press any button on the Wii Remote to continue."},
    {u"Veuillez insérer le disque %ls.",
     u"Impossible de lire le disque.\nVeuillez vous référer au mode\nd'emploi Wii pour plus de détails.",
     u"Une erreur est survenue.\nAppuyez sur le bouton EJECT, retirez le disque et éteignez la console.\nVeuillez "
     u"vous référer au mode d'emploi Wii pour plus de détails.",
     u"Appuyez sur n'importe quel bouton sur la Wiimote pour continuer."},
    {u"Bitte schiebe die %ls-Disc ein.",
     u"Diese Disc kann nicht gelesen werden.\nBitte lies die Wii-Bedienungsanleitung,\num weitere Informationen zu "
     u"erhalten.",
     u"Ein Fehler ist aufgetreten.\nDrücke den Ausgabeknopf, entnimm die Disc und schalte\ndie Wii-Konsole "
     u"aus.\nBitte lies die Wii-Bedienungsanleitung,\num weitere Informationen zu erhalten.",
     u"Betätige einen beliebigen Knopf der Wii-Fernbedienung, um fortzufahren."},
    {u"Inserisci il disco di %ls.",
     u"Impossibile leggere il disco.\nPer maggiori informazioni, consulta il manuale\ndi istruzioni della console "
     u"Wii.",
     u"Si è verificato un errore.\nPremi il pulsante EJECT, estrai il disco e spegni la console.\nPer maggiori "
     u"informazioni,\nconsulta il manuale di istruzioni della console Wii.",
     u"Premi un pulsante sul telecomando Wii per proseguire."},
    {u"%lsのディスクをセットしてください。",
     u"ディスクを読めませんでした。\nくわしくは、Wii本体の取扱説明書をお読みください。",
     u"エラーが発生しました。\n\nイジェクトボタンを押してディスクを取り出してから、\nWii本体の電源をOFFにして、本体の取扱説明書の\n指示に従ってください。",
     u"ゲームを続ける場合はWiiリモコンの\nボタンを押してください。"},
    {u"Inserta el disco de %ls.",
     u"No se puede leer el disco.\nConsulta el manual de instrucciones de la consola Wii\npara obtener más "
     u"información.",
     u"Se ha producido un error.\nPulsa el Botón EJECT, extrae el disco y apaga la consola.\nConsulta el manual de "
     u"instrucciones de\nla consola Wii para obtener más información.",
     u"Pulsa cualquier botón del mando de Wii para continuar."},
    {u"Voer de disk van %ls in.", u"De disk kan niet worden gelezen.\nLees de Wii-handleiding voor meer informatie.",
     u"Er is een fout opgetreden.\nDruk op de EJECT-knop, verwijder de disk en zet het Wii-systeem uit.\nLees de "
     u"handleiding voor meer informatie.",
     u"Druk op een knop op de Wii-afstandsbediening om verder te gaan."},
};

// The indexes follow the row order of kTexts, so a row added in the middle shifts them. Both kinds
// of Spanish share row 5, and a language without a case gets English.
const Texts& TextsOf(TRC_LANG_DEF language) {
  switch (language) {
    case TRC_LANG_FRENCH: return kTexts[1];
    case TRC_LANG_GERMAN: return kTexts[2];
    case TRC_LANG_ITALIAN: return kTexts[3];
    case TRC_LANG_JAPANESE: return kTexts[4];
    case TRC_LANG_SPANISH:
    case TRC_LANG_LATAM_SPANISH: return kTexts[5];
    case TRC_LANG_DUTCH: return kTexts[6];
    default: return kTexts[0];
  }
}

// Formats the text with the title for each "%ls" (or "%s"), into capacity units.
void FormatTitle(char16_t* out, int capacity, const char16_t* format, const char16_t* title) {
  // The loop stops at capacity - 1 to leave room for the closing 0, so capacity must be at least
  // 1. With capacity 8, "Put %ls in" and the title "ABCDEFGH" give "Put ABC": seven units and the
  // 0. Looking ahead for the placeholder stays inside the format, because each test stops at the
  // first unit that differs.
  int n = 0;
  for (int i = 0; format[i] != 0 && n < capacity - 1;) {
    if (format[i] == u'%' && format[i + 1] == u'l' && format[i + 2] == u's') {
      // The title's units go straight to the output and are not scanned again, so a "%ls" inside a
      // title stays as text.
      for (int k = 0; title[k] != 0 && n < capacity - 1; ++k) out[n++] = title[k];
      i += 3;
    } else if (format[i] == u'%' && format[i + 1] == u's') {
      for (int k = 0; title[k] != 0 && n < capacity - 1; ++k) out[n++] = title[k];
      i += 2;
    } else {
      out[n++] = format[i++];
    }
  }
  out[n] = 0;
}

// Two triangles sharing the diagonal from (x1, y0) to (x0, y1), with the whole texture stretched
// over them. The caller sets the texture, model matrix and blending beforehand.
void Quad(VornGL::DrawTextured& d, float x0, float y0, float x1, float y1, float z, const VornGL::Colour& c) {
  d.Begin(VornGL::PRIM_TRIANGLES);
  d.AddVertex(COORD3(x0, y0, z), c, COORD2{0, 0});
  d.AddVertex(COORD3(x1, y0, z), c, COORD2{1, 0});
  d.AddVertex(COORD3(x0, y1, z), c, COORD2{0, 1});
  d.AddVertex(COORD3(x1, y0, z), c, COORD2{1, 0});
  d.AddVertex(COORD3(x1, y1, z), c, COORD2{1, 1});
  d.AddVertex(COORD3(x0, y1, z), c, COORD2{0, 1});
  d.End();
}

// A built-in shape file copied to the console's memory through the core
// handlers' hook, where the texture unit can read it; the built-in one itself
// without the hook.
unsigned char* ConsoleCopy(unsigned char* file, const char* label, void** copy) {
  const TRCWiiInit& hooks = TRCCoreHandlers::msInitParams;
  if (*copy == nullptr && hooks.allocAlign != nullptr) {
    // The file's size is stored in bytes 4 to 7, lowest byte first. Putting it together byte by
    // byte gives the same number on a big-endian processor: 00 10 00 00 reads as 0x1000, or 4096
    // bytes.
    const uint32_t size = uint32_t(file[4]) | uint32_t(file[5]) << 8 | uint32_t(file[6]) << 16 | uint32_t(file[7]) << 24;
    *copy = hooks.allocAlign(label, size, 32);
    if (*copy != nullptr) std::memcpy(*copy, file, size);
  }
  // A copy from an earlier call is used again, so a second Init allocates nothing new here. A
  // failed allocation falls back to the built-in file.
  return *copy != nullptr ? static_cast<unsigned char*>(*copy) : file;
}

const MATRIX4 kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

}  // namespace

// ---- battery indicators ------------------------------------------------------------

TRCBatteryLevelIndicators::~TRCBatteryLevelIndicators() {
  for (Indicator& i : mIndicators) {
    delete i.icon;
    i.icon = nullptr;
  }
}

// A null file selects the built-in icons. Calling this again frees the old icons first, and an
// image that can't be had leaves a null icon, which Render skips.
void TRCBatteryLevelIndicators::Init(unsigned char* file) {
  if (file == nullptr) file = BatteryLevelIconfile();
  for (int i = 0; i < kCount; ++i) {
    delete mIndicators[i].icon;
    // This clears the position as well as the icon, so positions must be set after Init, not
    // before.
    mIndicators[i] = Indicator();
    if (SHAPE* shape = SHAPE_image(file, i)) {
      mIndicators[i].icon = new VornGL::TAR(shape);
      mIndicators[i].icon->SetClampMode(VornGL::CLAMP);
    }
  }
  mTransform = kIdentity;
}

// Places the icons side by side, 64 units apart, near the bottom. On a 640 by 448 screen they
// start at x = 192, 256, 320 and so on, at y = 370; a row of four would be centred.
void TRCBatteryLevelIndicators::SetDefaultPositions(float, float, float width, float height) {
  for (int i = 0; i < kCount; ++i)
    SetPosition(i, COORD3(width / 2 - 128 + 64.0f * float(i), height - 78, 1.0f));
}

void TRCBatteryLevelIndicators::SetVisible(int i, bool on) {
  if (i < 0 || i >= kCount) return;
  if (on)
    mVisibleMask |= 1u << i;
  else
    mVisibleMask &= ~(1u << i);
  // Each call that leaves no icon visible sets the alpha to zero and restarts the fade clock. The
  // fade is therefore timed from the last such call, not from the moment an icon is turned on.
  if (mVisibleMask == 0) {
    mAlpha = 0;
    mFadeDone = 0;
    mFadeStart = 1000.0f * float(TIMER_gettick()) / float(TIMER_getfrequency());
  }
}

void TRCBatteryLevelIndicators::SetPosition(int i, const COORD3& p) {
  if (i < 0 || i >= kCount) return;
  mIndicators[i].x = p.x, mIndicators[i].y = p.y, mIndicators[i].z = p.z;
}

void TRCBatteryLevelIndicators::Render(VornGL::ViewPort* viewport, VornGL::DrawTextured* drawer) {
  if (mVisibleMask == 0) return;
  const float now = 1000.0f * float(TIMER_gettick()) / float(TIMER_getfrequency());
  if (!mFadeDone) {
    // The alpha rises evenly over 1000 milliseconds: 250 ms after the start it is 63.75, drawn as
    // 63. Once it reaches 255, mFadeDone keeps it there until the mask is empty again.
    mAlpha = 255.0f * (now - mFadeStart) / 1000.0f;
    if (mAlpha >= 255.0f) {
      mAlpha = 255.0f;
      mFadeDone = 1;
      mFadeStart = now;
    }
  }
  // Tested after the fade step, so the fade moves on even when there is nothing to draw with.
  if (viewport == nullptr || drawer == nullptr) return;
  viewport->BeginView();
  drawer->SetModelMatrix(mTransform);
  VornGL::GeoPrimState* state = drawer->GetState();
  state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
  state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
  // Alpha is the first argument. The lower bound keeps it from going negative if the clock reads
  // earlier than mFadeStart.
  const VornGL::Colour white(int(std::max(0.0f, mAlpha)), 255, 255, 255);
  for (int i = 0; i < kCount; ++i) {
    if ((mVisibleMask & (1u << i)) == 0 || mIndicators[i].icon == nullptr) continue;
    const Indicator& d = mIndicators[i];
    drawer->SetTexture(d.icon);
    Quad(*drawer, d.x, d.y, d.x + 64, d.y + 32, d.z, white);
  }
  viewport->EndView();
}

// ---- the window ----------------------------------------------------------------------

TRCWindow::TRCWindow() = default;

TRCWindow::~TRCWindow() {
  delete mBox;
  if (mFont != nullptr) FONT_destroy(mFont);
  // The processor may still be sampling the font's page or the images (only a
  // window with a render context has drawn).
  if (mContext != nullptr && (mFontCopy != nullptr || mBoxCopy != nullptr || mIconCopy != nullptr)) GXDrawDone();
  if (TRCCoreHandlers::msInitParams.release != nullptr) {
    for (void* copy : {mFontCopy, mBoxCopy, mIconCopy})
      if (copy != nullptr) TRCCoreHandlers::msInitParams.release(copy);
  }
  // The viewport came from the context and goes back to it, so the context must outlive the
  // window.
  if (mViewPort != nullptr && mContext != nullptr) mContext->DeleteViewPort(mViewPort);
}

// Can be called again: the font, box and viewport are kept if they exist, while the language,
// screen size, icons and title are set afresh. Without a context there is no viewport to make, but
// messages can still be laid out.
void TRCWindow::Init(const char16_t* gameTitle, VornGL::RenderContext* context, TRC_LANG_DEF language) {
  mLanguage = language;
  if (mFont == nullptr) {
    // The graphics processor reads a font's page where the font lies, and it
    // reads only the console's memory: the built-in font is copied there
    // through the core handlers' hook.
    const TRCWiiInit& hooks = TRCCoreHandlers::msInitParams;
    if (hooks.allocAlign != nullptr) mFontCopy = hooks.allocAlign("TRC_WINDOW_FONT", FONTwinfileSize, 32);
    if (mFontCopy != nullptr) {
      std::memcpy(mFontCopy, FONTwinfile, FONTwinfileSize);
      mFont = FONT_createsize(mFontCopy, FONTwinfileSize);
    } else {
      mFont = FONT_createsize(FONTwinfile, FONTwinfileSize);
    }
  }
  if (mBox == nullptr) {
    if (SHAPE* shape = SHAPE_image(ConsoleCopy(WinDialogfile(), "TRC_WINDOW_BOX", &mBoxCopy), 0)) {
      mBox = new VornGL::TAR(shape);
      mBox->SetClampMode(VornGL::CLAMP);
    }
  }
  mContext = context;
  if (context != nullptr) {
    context->GetSize(mScreenWidth, mScreenHeight);
    if (mViewPort == nullptr) mViewPort = context->NewViewPort();
    if (mViewPort != nullptr) {
      mViewPort->SetShape(0, 0, mScreenWidth, mScreenHeight, 0, 1);
      mViewPort->SetOrthographicScreenSpace(1, 10);
      // The last row shifts everything by -5 along z, so the box, drawn at z = 1, ends up at -4.
      const MATRIX4 view = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}}};
      mViewPort->SetViewMatrix(view);
    }
  } else {
    mScreenWidth = 640, mScreenHeight = 448;
  }
  mDrawer.Init(512);
  mIndicators.Init(ConsoleCopy(BatteryLevelIconfile(), "TRC_BATTERY_ICONS", &mIconCopy));
  mIndicators.SetDefaultPositions(0, 0, mScreenWidth, mScreenHeight);
  // The title is text, never a format: a "%" in it stays a "%".
  int i = 0;
  // A title that is too long is cut to kTitleSize - 1 units, and a null one becomes an empty
  // string.
  for (; gameTitle != nullptr && i < kTitleSize - 1 && gameTitle[i] != 0; ++i) mGameTitle[i] = gameTitle[i];
  mGameTitle[i] = 0;
}

// Centres a box 200 units high on the screen: at 640 by 448, a width of 400 gives left 120 and top
// 124. The title serves both as the caption and as the value for the placeholder.
int TRCWindow::ShowMessage(const char16_t* format, float width) {
  // One buffer shared by all calls. Set copies the text out before this returns, so nothing points
  // into it later, but two threads must not be in here together.
  static char16_t text[kTextSize];
  FormatTitle(text, kTextSize, format, mGameTitle);
  const float height = 200;
  Set(mScreenWidth / 2 - width / 2, mScreenHeight / 2 - height / 2, width, height, mGameTitle, text);
  return 0;
}

// The number is only the box's width. Set breaks text at newlines and never to fit the box, so a
// longer translation may need a wider box or more newlines.
int TRCWindow::ShowMessageNoDisk() { return ShowMessage(GetLocalizedNoDisk(), 400); }
int TRCWindow::ShowMessageWrongDisk() { return ShowMessage(GetLocalizedWrongDisk(), 400); }
int TRCWindow::ShowMessageRetryDisk() { return ShowMessage(GetLocalizedRetry(), 500); }
int TRCWindow::ShowMessageFatalDisk() { return ShowMessage(GetLocalizedFatalError(), 550); }

// A null caption keeps the previous one, while a null text leaves the window with no lines. Both
// strings are copied, so the caller may free them afterwards.
void TRCWindow::Set(float left, float top, float width, float height, const char16_t* caption,
                    const char16_t* text) {
  mBoxLeft = left, mBoxTop = top, mBoxWidth = width, mBoxHeight = height;
  mFade = 0;
  mFadeFrames = 0;
  if (caption != nullptr) {
    int i = 0;
    for (; i < kTitleSize - 1 && caption[i] != 0; ++i) mCaption[i] = caption[i];
    mCaption[i] = 0;
  }
  // The lines one after another, each ending in a 0.
  mLineCount = 0;
  int n = 0;
  if (text != nullptr) {
    mLineCount = 1;
    // "A\nB" is stored as A, 0, B, 0 with a count of 2, and an empty text counts as one empty
    // line. Each newline takes up a unit like any other character, so the count still matches the
    // stored zeros when a long text is cut.
    for (int i = 0; text[i] != 0 && n < kTextSize - 2; ++i) {
      if (text[i] == u'\n') {
        mText[n++] = 0;
        ++mLineCount;
      } else {
        mText[n++] = text[i];
      }
    }
  }
  mText[n] = 0;
}

// Walks over i strings and their zeros to reach the wanted one. The pointer leads into mText and
// its contents change with the next Set. An index out of range gives null, which DrawString
// ignores.
const char16_t* TRCWindow::Line(int i) const {
  if (i < 0 || i >= mLineCount) return nullptr;
  const char16_t* p = mText;
  for (int k = 0; k < i; ++k) p += std::char_traits<char16_t>::length(p) + 1;
  return p;
}

// Returns the raw text, in which "%ls" may still stand for the title; ShowMessage is what fills it
// in. Statuses without a case get the fatal error text.
const char16_t* TRCWindow::GetLocalizedErrorString(int status) const {
  switch (status) {
    case 4: return GetLocalizedNoDisk();
    case 6: return GetLocalizedWrongDisk();
    case 11: return GetLocalizedRetry();
    default: return GetLocalizedFatalError();
  }
}
const char16_t* TRCWindow::GetLocalizedNoDisk() const { return TextsOf(mLanguage).noDisc; }
const char16_t* TRCWindow::GetLocalizedWrongDisk() const { return TextsOf(mLanguage).noDisc; }
const char16_t* TRCWindow::GetLocalizedRetry() const { return TextsOf(mLanguage).retry; }
const char16_t* TRCWindow::GetLocalizedFatalError() const { return TextsOf(mLanguage).fatal; }
const char16_t* TRCWindow::GetLocalizedStopDisk() const { return TextsOf(mLanguage).stop; }

// Works whether or not the caller already has a frame open. If so, that frame is ended and a new
// one begun for the window, and mInsideFrame stays true so that EndFrame leaves the new one open
// for the caller.
void TRCWindow::BeginFrame() {
  mInsideFrame = true;
  if (mContext == nullptr) return;
  if (mContext->GetExtension()->IsInsideBeginEndFrame()) {
    mSavedViewPort = mContext->GetCurrentViewPort();
    // An open view is closed before its frame ends; EndFrame begins it again from mSavedViewPort.
    if (mSavedViewPort != nullptr && mSavedViewPort->IsOpen()) mSavedViewPort->EndView();
    mContext->EndFrame();
    mContext->BeginFrame();
  } else {
    mSavedViewPort = nullptr;
    mInsideFrame = false;
    mContext->BeginFrame();
  }
}

void TRCWindow::EndFrame() {
  if (mContext == nullptr) return;
  // Only a frame that BeginFrame opened by itself is ended here. Otherwise the caller gets back an
  // open frame and its saved viewport.
  if (mInsideFrame) {
    if (mSavedViewPort != nullptr) mSavedViewPort->BeginView();
  } else {
    mContext->EndFrame();
    mInsideFrame = true;
  }
}

void TRCWindow::Render() {
  BeginFrame();
  // The fade counts draws rather than summing 0.025 forty times, which falls
  // short of 1 in single precision and would leave a forty-first draw at 254.
  int alpha = int(255.0f * mFade);
  // The alpha is taken before the fade advances, so the first draw after Set is fully transparent.
  // With steps of 0.025 the second draw has alpha 6, the twenty-first 127 and the forty-first 255,
  // where it stays.
  if (alpha >= 255) {
    alpha = 255;
    mFade = 1.0f;
  } else {
    mFade = std::min(1.0f, float(++mFadeFrames) * kAlphaIncrement);
  }
  if (mViewPort != nullptr) {
    mViewPort->BeginView();
    mViewPort->ClearViewPort(VornGL::ClearFlags(7));
    mDrawer.SetModelMatrix(kIdentity);
    VornGL::GeoPrimState* state = mDrawer.GetState();
    state->SetTransparencyMethod(VornGL::TRANSPARENCY_BLENDED);
    state->SetAlphaBlendMode(VornGL::BLEND_ALPHA);
    if (mBox != nullptr) {
      mDrawer.SetTexture(mBox);
      Quad(mDrawer, mBoxLeft, mBoxTop, mBoxLeft + mBoxWidth, mBoxTop + mBoxHeight, 1.0f,
           VornGL::Colour(alpha, 255, 255, 255));
    }
    // The low byte of the colour is the alpha: 127 gives 0x8080FF7F. It must not exceed 255, or
    // the bits would spill into the colour above it. The x of 0 is unused, since centred text
    // works out its own.
    DrawString(0, mBoxTop + 30, true, 0x8080FF00u | uint32_t(alpha), 1.1f, mCaption);
    // Lines start 80 units below the top of the box and are 20 apart: with the top at 124 they are
    // drawn at 204, 224, 244 and so on.
    for (int i = 0; i < mLineCount; ++i)
      DrawString(0, float(int(mBoxTop + 80) + 20 * i), true, 0x80808000u | uint32_t(alpha), 0.8f, Line(i));
    mViewPort->EndView();
  }
  EndFrame();
}

void TRCWindow::DrawString(float x, float y, bool centred, uint32_t colour, float scale, const char16_t* text) {
  if (mFont == nullptr || text == nullptr) return;
  // The caption and the lines share one font at different scales, so the scale is set on every
  // call, and before measuring, because the width used for centring depends on it.
  mFont->xScale = scale;
  mFont->yScale = scale;
  mFont->filtering = 1;
  mFont->colour = colour;
  if (centred) {
    float left = 0, top = 0, width = 0, height = 0;
    FONT_getrectw(mFont, text, &left, &top, &width, &height);
    // Centres on the box, not the screen: with left 120, width 400 and a text 100 wide, x becomes
    // 270.
    x = mBoxLeft + mBoxWidth / 2 - width / 2;
  }
  FONT_drawtextw(mFont, x, y, text);
}

// Unlike Render, this opens no frame of its own, so the caller must have one open. Without a
// viewport only the fade advances.
void TRCWindow::RenderBatteryLevelIndicators() { mIndicators.Render(mViewPort, &mDrawer); }
