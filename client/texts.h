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
inline constexpr char kBadRunTimeout[] = "Neplatná hodnota parametru /TIMEOUT= (počet sekund 1 až 86400) !";
inline constexpr char kMustStartFromSuite[] = "Program musí být spuštěn prostřednictvím programové aplikace Zorvo-Kelm !";
inline constexpr char kCannotCreateFolder[] = "Nelze vytvořit adresář !";
inline constexpr char kCannotReleasePrefix[] = "Nelze uvolnit ";
// The Upgrade folder cannot take files: prefix, quoted folder, suffix, a carriage return and the
// system's text; the question follows when a start with elevation could help.
inline constexpr char kNoWriteAccessPrefix[] = "Do adresáře ";
inline constexpr char kNoWriteAccessSuffix[] = " nelze zapisovat  !";
inline constexpr char kRestartElevatedQuestion[] = "\r\rSpustit program znovu s právy správce ?";
inline constexpr char kRestartElevatedFailed[] = "Program se nepodařilo spustit s právy správce  !";

// Settings file and HTTP transfer. Each error text is followed by a carriage return and the failing
// call's own text; the transfer error puts the quoted package file name between prefix and suffix.
inline constexpr char kSettingsError[] = "Chyba \"SaveLoadParams()\"  !";
inline constexpr char kFetchErrorPrefix[] = "Chyba při \"stažení\" souboru  ";
inline constexpr char kFetchErrorSuffix[] = "  !";
inline constexpr char kSaveErrorPrefix[] = "Chyba při uložení souboru ";
inline constexpr char kSaveErrorSuffix[] = "  !";
inline constexpr char kUnsafeFileName[] = "Název souboru ze serveru by zapisoval mimo cílový adresář.";
inline constexpr char kProxyPasswordUnreadable[] = "Heslo proxy serveru z nastavení [Proxy] nelze přečíst: ";
inline constexpr char kTransfering[] = "Transfering: ";
inline constexpr char kOf[] = " z ";
inline constexpr char kTransferEnded[] = "Ukončeno";

// Update discovery.
// Machine policy (Group Policy) of the administrator.
inline constexpr char kSearchDisabledByPolicy[] =
    "Vyhledávání aktualizací vypnul správce počítače (zásady skupiny).";
inline constexpr char kSetByPolicy[] = " (nastaveno zásadou správce)";
inline constexpr char kPolicyUnreadable[] = "Nelze přečíst zásady správce počítače: ";
inline constexpr char kNoUpdates[] = "Nejsou dostupné žádné aktualizace programu.";
// A package name from the server index that could leave the Upgrade folder: prefix, quoted name, suffix.
inline constexpr char kBadPackageNamePrefix[] = "Neplatný název balíčku ";
inline constexpr char kBadPackageNameSuffix[] = "  !\rBalíček byl vynechán.";

// Package download.
inline constexpr char kNothingTicked[] = "Nebyl označen žádný soubor ke stažení.";
inline constexpr char kDownloadDone[] = "Stažení souborů bylo dokončeno.";

// Checks of what the server sends. A file that does not match its index: prefix, quoted file name,
// suffix, a carriage return and the reason. A signed index that cannot be verified: prefix, quoted
// index file name, suffix.
inline constexpr char kFileCheckPrefix[] = "Soubor ";
inline constexpr char kFileCheckSuffix[] = " neodpovídá seznamu aktualizací na serveru  !\rSoubor nebyl uložen.";
inline constexpr char kSizeMismatchPrefix[] = "Staženo bajtů: ";
inline constexpr char kSizeMismatchMiddle[] = ", seznam aktualizací uvádí ";
inline constexpr char kSizeMismatchSuffix[] = ".";
// A package file whose server sends more than its index states: prefix, the stated size, suffix.
inline constexpr char kSizeExceededPrefix[] = "Server posílá více bajtů, než uvádí seznam aktualizací (";
inline constexpr char kSizeExceededSuffix[] = "); stahování bylo přerušeno.";
// Shown after the transfer error's carriage return.
inline constexpr char kIndexTooLarge[] = "Seznam aktualizací je větší než 4 MiB, takový seznam není platný; stahování bylo přerušeno.";
inline constexpr char kRunTimeLimitReached[] = "Vypršel časový limit celého běhu (/TIMEOUT=).";
// A package whose attachment count is outside 0 to 9: prefix, quoted name, suffix with the count, end.
inline constexpr char kBadAttachmentCountPrefix[] = "Seznam aktualizací uvádí u balíčku ";
inline constexpr char kBadAttachmentCountMiddle[] = " neplatný počet příloh (PocetPriloh = ";
inline constexpr char kBadAttachmentCountSuffix[] = "), povoleno je 0 až 9  !\rBalíček byl vynechán.";
inline constexpr char kHashMismatch[] = "Kontrolní součet SHA-256 nesouhlasí se seznamem aktualizací.";
// A package program without the signature that the Publisher setting asks for (the reason after the
// file check's text); quoted names follow a prefix, the system's text follows the others.
inline constexpr char kUnsignedProgramPrefix[] = "Program není digitálně podepsán, nastavení Publisher požaduje podpis vydavatele ";
inline constexpr char kOtherPublisherPrefix[] = "Program podepsal jiný vydavatel: ";
inline constexpr char kOtherPublisherMiddle[] = ", nastavení Publisher požaduje ";
inline constexpr char kBrokenSignature[] = "Digitální podpis programu je porušen, program byl po podpisu změněn: ";
inline constexpr char kUntrustedSignature[] = "Digitální podpis programu nevede k důvěryhodné certifikační autoritě: ";
inline constexpr char kSignatureUnavailable[] = "Digitální podpis programu nelze v tomto systému ověřit.";
inline constexpr char kFileHashMissingPrefix[] = "Seznam aktualizací neuvádí kontrolní součet souboru ";
inline constexpr char kFileHashMissingSuffix[] = "  !\rSoubor nebyl stažen.";
inline constexpr char kSignatureMissingPrefix[] = "Seznam aktualizací ";
inline constexpr char kSignatureMissingSuffix[] = " nelze ověřit, není podepsán  !\rSeznam byl odmítnut.";
inline constexpr char kSignatureInvalidPrefix[] = "Podpis seznamu aktualizací ";
inline constexpr char kSignatureInvalidSuffix[] = " není platný  !\rSeznam byl odmítnut.";
inline constexpr char kPublicKeyInvalidPrefix[] =
    "Veřejný klíč pro ověření aktualizací (nastavení PublicKey) není platný  !\rSeznam aktualizací ";
inline constexpr char kPublicKeyInvalidSuffix[] = " byl odmítnut.";
// A signed index that is not the one asked for, or not fresh: prefix, quoted index file name, suffix, a
// carriage return and the reason (the reason's parts around the stated name, numbers or time).
inline constexpr char kIndexRefusedPrefix[] = "Seznam aktualizací ";
inline constexpr char kIndexRefusedSuffix[] = " byl odmítnut  !";
inline constexpr char kIndexFieldsMissing[] = "Neuvádí svůj název, číslo vydání a dobu platnosti.";
inline constexpr char kIndexWrongNamePrefix[] = "Je podepsán jako seznam ";
inline constexpr char kIndexWrongNameSuffix[] = ", ne jako požadovaný.";
inline constexpr char kIndexReplayedPrefix[] = "Jeho číslo vydání ";
inline constexpr char kIndexReplayedMiddle[] = " je nižší než dříve přijaté číslo ";
inline constexpr char kIndexReplayedSuffix[] = ", jde o starší seznam.";
inline constexpr char kIndexExpiredPrefix[] = "Jeho platnost skončila ";
inline constexpr char kIndexExpiredSuffix[] = " (UTC).";
// The settings file exists but cannot be read: the search fetches nothing. A carriage return and the
// system's text follow.
inline constexpr char kSearchWithoutSettings[] =
    "Nastavení programu nelze přečíst, aktualizace se proto nevyhledávají  !";

// Trace messages of the utility unit at /DEBUG2 and above.
inline constexpr char kTraceInit1[] = "DBGMSG    UtilKit   initialization 1";
inline constexpr char kTraceInit2[] = "DBGMSG    UtilKit   initialization 2";
inline constexpr char kTraceFinal1[] = "DBGMSG    UtilKit   finalization 1";
inline constexpr char kTraceFinal2[] = "DBGMSG    UtilKit   finalization 2";

}  // namespace client::texts
