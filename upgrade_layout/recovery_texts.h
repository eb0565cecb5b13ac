/*
 * Fixed pieces that RecoveryMessage joins around a folder or file path. Each Begin text ends with
 * a quotation mark and each following text starts with one, so the path appears quoted.
 */
#pragma once
// Czech texts of the recovery of an interrupted install, said alike by the installer and the client.
namespace pkgstatus::texts {

inline constexpr char kRolledBackBegin[] = "Předchozí instalace do složky \"";
inline constexpr char kRolledBackEnd[] = "\" nebyla dokončena. Složka byla vrácena do stavu před ní.";
inline constexpr char kIncompleteBegin[] = "Předchozí instalace do složky \"";
inline constexpr char kIncompleteMiddle[] = "\" nebyla dokončena a složku se zatím nepodařilo vrátit do stavu před ní: \"";
// The \r inside starts a new line of the message before its advice.
inline constexpr char kIncompleteEnd[] =
    "\" nelze obnovit.\rUkončete programy Kelm; oprava proběhne při příštím spuštění instalace nebo aktualizace.";
inline constexpr char kRefusedBegin[] = "Záznam nedokončené instalace \"";
inline constexpr char kRefusedEnd[] =
    "\" je poškozený nebo míří mimo svou složku, proto nebyl použit.\rZkontrolujte složku programu a záznam smažte.";
// Ends a Refused message when foreignOwner is set; kRefusedEnd ends it otherwise.
inline constexpr char kRefusedForeignEnd[] =
    "\" nezaložil tento uživatel ani správce počítače, proto nebyl použit.\rZkontrolujte složku programu a záznam "
    "smažte.";

}  // namespace pkgstatus::texts
