#pragma once

#include <QByteArray>

// The fixed texts that the section methods put into the panels' labels and
// the status line. Multi-line texts end every line with a carriage return.
namespace sectionTexts {

// The product tagline, in the two wordings the window shows.
inline constexpr const char* Tagline = "Orvanta - solid ground for business computing";
inline constexpr const char* WelcomePanelTagline = "Solid ground for business computing";

QByteArray welcomeStatus();
QByteArray planningText();
QByteArray planningStatus();
QByteArray lvmText();
QByteArray lvmStatus();
QByteArray installText();
QByteArray floppyCdText();
QByteArray installStatus();
// What this CD holds, by the names that its settings give.
QByteArray contentsText();
QByteArray contentsStatus();

} // namespace sectionTexts
