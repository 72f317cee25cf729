// Where linked data come from: a link's display name "APP|sheet!R1C1:R2C2"
// (as the data sheet editor's Copy offers it) names a data sheet of this
// program, read in process, or a sheet of another program that answers
// over DDE, whose numbers are requested through the data system's DDE
// client. Every change of cells of a sheet of this program brings the links
// it feeds up to date, and the plots that use them redraw; so does every
// change another program advises of a range linked from it.
#pragma once

#include <string>
#include <vector>

// The source's data as tab-separated text; false when nothing answers.
bool QvResolveLinkSource(const std::string& displayName, std::string& text);
// The display name of a range: application, topic (the sheet) and item.
std::string QvLinkDisplayName(const std::string& app, const std::string& topic,
                              const std::string& item);
// The display name of link data as the clipboard ("Link") and drags ("Link
// Source") carry them: application, topic and item, each ended by a NUL.
// false when the bytes hold no such link.
bool QvLinkNameFromData(const std::string& bytes, std::string& displayName);
// The sources of other programs whose changes reach their links now, through
// an advise loop that lasts while a link item uses the source.
std::vector<std::string> QvFollowedLinkSources();
// Installed at the graph system's start, taken away at its end (which ends
// every advise loop).
void QvInstallLinkSources();
void QvRemoveLinkSources();
// What the data system says when cells of a sheet changed.
class CQvDataSheet;
void QvLinkSourceCellsChanged(CQvDataSheet* sheet);
