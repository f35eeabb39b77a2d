// fontgen: rasterises outline fonts into bitmap fonts.
//
//   fontgen --builtin OUT.cpp LATIN.ttf MONO.ttf CJK.ttf
//       writes the program's three built-in fonts as a C++ source
//   fontgen --gfn OUT.gfn PIXELS PAGEW PAGEH BITS CHARS.txt FACE.ttf [FACE.ttf]...
//       writes one font file holding the characters of the UTF-8 text file
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/fontgen/fontgen.h"

using namespace brisko::tools;

namespace {

// Every text the loading screens draw (the loading message in each language).
const char kLoadingTexts[] =
    "Loading... ロードしています... Chargement... Caricamento in corso... Lädt … Cargando...";

// Every text the disc error window draws, in its seven languages.
const char kDiscTexts[] =
    "Please insert the %ls Game Disc. The Game Disc could not be read. Please read the Wii Operations "
    "Manual for more information. An error has occurred. Press the Eject Button, remove the Game Disc, "
    "and turn the power off. Press any button on the Wii Remote to continue. "
    "Veuillez insérer le disque %ls. Impossible de lire le disque. Veuillez vous référer au mode d'emploi "
    "Wii pour plus de détails. Une erreur est survenue. Appuyez sur le bouton EJECT, retirez le disque et "
    "éteignez la console. Appuyez sur n'importe quel bouton sur la Wiimote pour continuer. "
    "Bitte schiebe die %ls-Disc ein. Diese Disc kann nicht gelesen werden. Bitte lies die "
    "Wii-Bedienungsanleitung, um weitere Informationen zu erhalten. Ein Fehler ist aufgetreten. Drücke den "
    "Ausgabeknopf, entnimm die Disc und schalte die Wii-Konsole aus. Betätige einen beliebigen Knopf der "
    "Wii-Fernbedienung, um fortzufahren. "
    "Inserisci il disco di %ls. Impossibile leggere il disco. Per maggiori informazioni, consulta il manuale "
    "di istruzioni della console Wii. Si è verificato un errore. Premi il pulsante EJECT, estrai il disco e "
    "spegni la console. Premi un pulsante sul telecomando Wii per proseguire. "
    "%lsのディスクをセットしてください。ディスクを読めませんでした。くわしくは、Wii本体の取扱説明書をお読みください。"
    "エラーが発生しました。イジェクトボタンを押してディスクを取り出してから、Wii本体の電源をOFFにして、本体の取扱説明書の"
    "指示に従ってください。ゲームを続ける場合はWiiリモコンのボタンを押してください。"
    "Inserta el disco de %ls. No se puede leer el disco. Consulta el manual de instrucciones de la consola Wii "
    "para obtener más información. Se ha producido un error. Pulsa el Botón EJECT, extrae el disco y apaga la "
    "consola. Pulsa cualquier botón del mando de Wii para continuar. "
    "Voer de disk van %ls in. De disk kan niet worden gelezen. Lees de Wii-handleiding voor meer informatie. "
    "Er is een fout opgetreden. Druk op de EJECT-knop, verwijder de disk en zet het Wii-systeem uit. Lees de "
    "handleiding voor meer informatie. Druk op een knop op de Wii-afstandsbediening om verder te gaan.";

std::vector<uint32_t> Latin1() {
  std::vector<uint32_t> c;
  for (uint32_t i = 0x20; i < 0x7F; ++i) c.push_back(i);
  for (uint32_t i = 0xA0; i <= 0xFF; ++i) c.push_back(i);
  c.push_back(0x7F);  // the fallback glyph for anything else
  return c;
}

std::vector<uint32_t> With(std::vector<uint32_t> base, const char* text) {
  for (uint32_t c : CodesOf(text)) base.push_back(c);
  return base;
}

bool EmitArray(FILE* out, const char* name, const std::vector<uint8_t>& bytes) {
  std::fprintf(out, "alignas(32) unsigned char %s[%zu] = {", name, bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n" : "", bytes[i]);
  std::fprintf(out, "\n};\nconst uint32_t %sSize = %zu;\n\n", name, bytes.size());
  return !std::ferror(out);
}

int Builtin(const char* outPath, const std::string& latin, const std::string& mono, const std::string& cjk) {
  struct Job {
    const char* name;
    FontGenSpec plan;
  };
  std::vector<Job> jobs;

  FontGenSpec stand;  // 111 glyphs, 8 x 10 cells on 96 x 120, 4 bits
  stand.faces = {mono, latin};
  for (uint32_t c = 0x20; c <= 0x8E; ++c) stand.codes.push_back(c);
  const uint32_t symbols[15] = {0x2190, 0x2191, 0x2192, 0x2193, 0x25CF, 0x25CB, 0x25A0, 0x25A1,
                                0x25B2, 0x25BC, 0x25C6, 0x266A, 0x2605, 0x2606, 0x2713};
  for (uint32_t i = 0; i < 15; ++i) stand.aliases.emplace_back(0x80 + i, symbols[i]);
  stand.pixelSize = 11;
  stand.minPixelSize = 6;
  stand.pageWidth = 96;
  stand.pageHeight = 120;
  stand.bits = 4;
  stand.monoCells = true;
  stand.wideRecords = false;
  stand.kerning = false;
  jobs.push_back({"FONTstandfile", stand});

  FontGenSpec embedded;  // the loading texts: Latin-1 and their kana, 256 x 256, 8 bits
  embedded.faces = {latin, cjk};
  embedded.codes = With(Latin1(), kLoadingTexts);
  embedded.pixelSize = 20;
  embedded.pageWidth = 256;
  embedded.pageHeight = 256;
  embedded.bits = 8;
  std::copy(std::begin("FntG"), std::begin("FntG") + 4, embedded.magic);
  embedded.format = 0x019E;
  jobs.push_back({"gEmbeddedFontData", embedded});

  FontGenSpec win;  // the disc error window: Latin-1, kana and kanji of its texts
  win.faces = {latin, cjk};
  win.codes = With(Latin1(), kDiscTexts);
  win.pixelSize = 20;
  win.pageWidth = 512;
  win.pageHeight = 256;
  win.bits = 8;
  jobs.push_back({"FONTwinfile", win});

  FILE* out = std::fopen(outPath, "w");
  if (out == nullptr) {
    std::fprintf(stderr, "fontgen: cannot write %s\n", outPath);
    return 1;
  }
  std::fprintf(out, "// Generated by tools/fontgen from DejaVu (Bitstream Vera licence) and IPA Gothic\n"
                    "// (IPA Font License) outlines. Do not edit.\n"
                    "#include \"foundation/system/builtinfonts.h\"\n\n");
  for (const Job& j : jobs) {
    FontDesc desc;
    std::string error;
    if (!GenerateFont(j.plan, &desc, &error)) {
      std::fprintf(stderr, "fontgen: %s: %s\n", j.name, error.c_str());
      std::fclose(out);
      std::remove(outPath);
      return 1;
    }
    if (j.plan.format == 0x019E) desc.reserved[92 - 84] = 1;
    if (!EmitArray(out, j.name, WriteFont(desc))) {
      std::fclose(out);
      std::remove(outPath);
      return 1;
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}

int OneFont(int argc, char** argv) {
  FontGenSpec plan;
  plan.pixelSize = std::atoi(argv[3]);
  plan.pageWidth = std::atoi(argv[4]);
  plan.pageHeight = std::atoi(argv[5]);
  plan.bits = std::atoi(argv[6]);
  std::ifstream t(argv[7]);
  if (!t) {
    std::fprintf(stderr, "fontgen: cannot read %s\n", argv[7]);
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(t), std::istreambuf_iterator<char>()};
  plan.codes = With({0x7F}, text.c_str());
  for (int i = 8; i < argc; ++i) plan.faces.push_back(argv[i]);
  FontDesc desc;
  std::string error;
  if (!GenerateFont(plan, &desc, &error)) {
    std::fprintf(stderr, "fontgen: %s\n", error.c_str());
    return 1;
  }
  const std::vector<uint8_t> bytes = WriteFont(desc);
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--builtin") return Builtin(argv[2], argv[3], argv[4], argv[5]);
  if (argc >= 9 && std::string(argv[1]) == "--gfn") return OneFont(argc, argv);
  std::fprintf(stderr,
               "usage: fontgen --builtin OUT.cpp LATIN.ttf MONO.ttf CJK.ttf\n"
               "       fontgen --gfn OUT.gfn PIXELS PAGEW PAGEH BITS CHARS.txt FACE.ttf...\n");
  return 2;
}
