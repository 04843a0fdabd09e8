#pragma once

#include <QByteArray>

// The settings file, looked up in the current directory when it is read.
inline constexpr const char* SettingsFileName = ".\\orvwin.ini";

// Reads one value of the settings file into a shared variable: a value of
// one character or more replaces the variable; a missing or empty one
// leaves it as it was. A value keeps at most 254 characters.
void readSetting(const char* section, const char* key, QByteArray& variable);

// The nine reads of start-up, in their order, into the shared variables.
void readAllSettings();
