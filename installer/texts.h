#pragma once
// Czech texts of UpgradeSetup.exe, side by side. "\r" separates the lines of a message.
namespace installer::texts {

inline constexpr char kCaption[] = " Upgrade programu Kelm ZorvoWebUpdate";
inline constexpr char kUnknownLabel[] = "?";
inline constexpr char kProcessing[] = ". . .  probíhá zpracování";
inline constexpr char kTargetCaption[] = "&Umístění programu Kelm :";
inline constexpr char kBrowse[] = "...&vyhledat";
inline constexpr char kTempCaption[] = "&Tmp adresář :";
inline constexpr char kInstall[] = "&Instalovat";
inline constexpr char kBack[] = "Zpět";

// Folder browser.
inline constexpr char kBrowseInstruction[] = "Vyberte cílovou složku umístění programu :";

// Install flow.
inline constexpr char kWrongTarget[] = "Nesprávný údaj \"Umístění programu Kelm\" !\r\r";
inline constexpr char kMissingPartsBegin[] = "Chybí soubory  ";
inline constexpr char kMissingPartsMiddle[] = ".001  až  00";
inline constexpr char kMissingPartsEnd[] = "  !";
inline constexpr char kNoResource[] = "Nelze otevřít resources \"ZIP\" !";
inline constexpr char kCreateFileBegin[] = "Chyba při vytváření souboru \"";
inline constexpr char kUnzipBegin[] = "Chyba \"rozzipování\" souboru \"";
inline constexpr char kFileEnd[] = "\" !\r";
inline constexpr char kErrorCountBegin[] = "\r(počet chyb = ";
inline constexpr char kErrorCountEnd[] = ")";
inline constexpr char kNotCompleted[] = "Instalace nebyla dokončena !";
inline constexpr char kCompleted[] = "Instalace byla ukončena.";
// Added to the warning when an incomplete install has been undone.
inline constexpr char kFolderRestored[] = "\rSložka programu byla vrácena do původního stavu.";
inline constexpr char kFolderNotRestoredBegin[] = "\rSložku programu se nepodařilo vrátit do původního stavu: ";
inline constexpr char kKeptAsBegin[] = " (původní soubor je uložen jako ";
inline constexpr char kKeptAsEnd[] = ")";
// The install's journal that could not take its last record, which ends the install: begin, its path,
// end, the system's text.
inline constexpr char kJournalNotWrittenBegin[] = "Do záznamu instalace \"";
inline constexpr char kJournalNotWrittenEnd[] = "\" nelze zapisovat  !\r";
// A payload list whose sub-folder would lead out of the target: begin, the sub-folder, end.
inline constexpr char kSubFolderLeavesBegin[] = "Balík je poškozen: podadresář \"";
inline constexpr char kSubFolderLeavesEnd[] = "\" míří mimo umístění programu  !";
// Target files that another program holds, asked before anything is written: begin, one line per file
// with the programs holding it, end; the buttons "Opakovat" and "Zrušit".
inline constexpr char kFilesInUseBegin[] = "Tyto soubory programu Kelm jsou otevřené jiným programem, proto je nelze nahradit:";
inline constexpr char kFilesInUseEnd[] =
    "\r\rUkončete programy Kelm (i u ostatních uživatelů počítače) a zvolte Opakovat, nebo instalaci zrušte.";
inline constexpr char kFolderFailedBegin[] = "Chyba při vytvoření adresáře \"";
inline constexpr char kFolderFailedEnd[] = "\"  !";
// A folder the install would write that cannot take files: begin, folder, end, the system's text; the
// question follows when a start with elevation could help.
inline constexpr char kNoWriteAccessBegin[] = "Do adresáře \"";
inline constexpr char kNoWriteAccessEnd[] = "\" nelze zapisovat  !\r";
inline constexpr char kRestartElevatedQuestion[] = "\r\rSpustit instalaci znovu s právy správce ?";
inline constexpr char kRestartElevatedFailed[] = "Instalaci se nepodařilo spustit s právy správce  !\r";

// Split mode and joining.
inline constexpr char kSplitTitle[] = "Zip.Zip rozdělit na ...";
inline constexpr char kSplitPrompt[] = "Velikost části v B";
inline constexpr char kSplitProposal[] = "1436000";
inline constexpr char kBadPartSize[] = "Chybná velikost v parametru \"rozdelit\" !";
inline constexpr char kTooManyParts[] = "Více než 9 částí !";
inline constexpr char kSplitDone[] = "Rozdělení bylo ukončeno.";
inline constexpr char kJoinFailed[] = "Chyba při sloučení jednotlivých částí ZIP souboru  !\r";
inline constexpr char kPartCountNotPositive[] = "Počet částí je <= 0";
inline constexpr char kPartMissingBegin[] = "Nebyla nalezena část číslo ";
inline constexpr char kPartMissingEnd[] = " !";
inline constexpr char kPartsChangedBegin[] = "Části balíku \"";
inline constexpr char kPartsChangedEnd[] =
    "\" se liší od vydaného balíku: po stažení byly změněny nebo poškozeny. Nic nebylo nainstalováno.\r"
    "Stáhněte balík znovu.";

// The report of an unattended install (/SILENT); lines end in CR LF.
inline constexpr char kReportPackage[] = "Instalace balíku ";
inline constexpr char kReportTime[] = "Čas: ";
inline constexpr char kReportTarget[] = "Umístění programu Kelm: ";
inline constexpr char kReportExitCode[] = "Návratový kód: ";
inline constexpr char kReportInstalledFiles[] = "Nainstalované soubory:";
inline constexpr char kReportNoTarget[] =
    "Umístění programu Kelm nebylo nalezeno; zadejte je parametrem /DIR=  !";
inline constexpr char kReportSplitNeedsWindow[] = "Parametr /ROZDELIT nelze spojit s parametrem /SILENT  !";

}  // namespace installer::texts
