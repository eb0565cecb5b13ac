#pragma once
// Settings that a domain administrator sets for the whole machine through Group Policy. Windows: the
// values under HKEY_LOCAL_MACHINE\Software\Policies\<key> (read in the 64-bit view, where Group Policy
// writes them, also by a 32-bit program). Natively there is no such store: a test sets the values.
#include <map>
#include <string>

namespace platform {

// Value name -> value; a string as it is, a number (DWORD) in decimal.
using PolicyValues = std::map<std::string, std::string>;

// No key: true with no values. False with the system's reason in error when the key exists but cannot be
// read: then a setting that carries trust must not be taken from anywhere else.
bool ReadMachinePolicy(const std::string& key, PolicyValues& values, std::string& error);

// Native backend only (tests): what ReadMachinePolicy gives for every key; unreadable: it fails.
void OverrideMachinePolicy(const PolicyValues& values, bool unreadable = false);

}  // namespace platform
