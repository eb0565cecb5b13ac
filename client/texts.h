#pragma once
// The client's own texts, side by side (UTF-8; blanks belong to the texts).
namespace client::texts {

// Window and controls.
inline constexpr char kFormCaption[] = "Zorvo web update";
inline constexpr char kTabVyhledat[] = "Vyhledat";
inline constexpr char kTabDownload[] = "Download";
inline constexpr char kLabelKey[] = "Klíč pro individuální web update :";
inline constexpr char kBtnVyhledat[] = "Vyhledat dostupné aktualizace programu";
inline constexpr char kGroupProxy[] = "Nastavení proxy : ";
inline constexpr char kLabelProxyServer[] = "Server";
inline constexpr char kLabelProxyPort[] = "Port";
inline constexpr char kCheckBoxLog[] = "Logovat průběh připojení a stažení";
inline constexpr char kGroupAktualizace[] = "Aktualizace  : ";
inline constexpr char kGroupAktualizacePrefix[] = "Aktualizace programu";
inline constexpr char kLabelToDownload[] = "Aktualizace ke stažení :";
inline constexpr char kLabelDownloaded[] = "Aktualizace úspěšně stažené : ";
inline constexpr char kBtnDownload[] = "Stáhnout aktualizace do počítače";
inline constexpr char kBtnStop[] = "Přerušit";

// Start-up and tear-down.
inline constexpr char kMustStartFromSuite[] = "Program musí být spuštěn prostřednictvím programové aplikace Zorvo-Kelm !";
inline constexpr char kCannotCreateFolder[] = "Nelze vytvořit adresář !";
inline constexpr char kCannotReleasePrefix[] = "Nelze uvolnit ";

// Trace messages of the utility unit at /DEBUG2 and above.
inline constexpr char kTraceInit1[] = "DBGMSG    UtilKit   initialization 1";
inline constexpr char kTraceInit2[] = "DBGMSG    UtilKit   initialization 2";
inline constexpr char kTraceFinal1[] = "DBGMSG    UtilKit   finalization 1";
inline constexpr char kTraceFinal2[] = "DBGMSG    UtilKit   finalization 2";

}  // namespace client::texts
