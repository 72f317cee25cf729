// The sixteen 3D setting commands: each carries its numbered parameters to
// attributes of one 3D object (the graph, its axes, a plane or a plot)
// through a binding table; a converter may rewrite a parameter's text first
// or skip its binding. Registered when the library loads.
#pragma once

#include <cstdint>
#include <string>

// (parameter id, attribute id, text) -> nonzero when the binding is to be
// applied with the (possibly rewritten) text. Keywords are compared exactly.
using Qv3DConverter = int16_t (*)(uint16_t parameter, uint16_t attribute, std::string& text);

extern "C" {
int16_t QvConvAutoAsXY(uint16_t, uint16_t, std::string& text);
int16_t QvConvOnlyMinMax(uint16_t, uint16_t, std::string& text);
int16_t QvConvNoAsTransparent(uint16_t, uint16_t, std::string& text);
int16_t QvConvColorIndex(uint16_t, uint16_t, std::string& text);
int16_t QvConvPatternIndex(uint16_t, uint16_t, std::string& text);
int16_t QvConvSolidElseTransparent(uint16_t, uint16_t, std::string& text);
int16_t QvConvFillElseEmpty(uint16_t, uint16_t, std::string& text);
int16_t QvConvChoiceBit0(uint16_t, uint16_t, std::string& text);
int16_t QvConvChoiceBit1(uint16_t, uint16_t, std::string& text);
int16_t QvConvDecimalColumnNone(uint16_t, uint16_t, std::string& text);
int16_t QvConvNumberFormat(uint16_t, uint16_t, std::string& text);
int16_t QvConvZeroAsYes(uint16_t, uint16_t, std::string& text);
int16_t QvConvSkipAtAuto(uint16_t, uint16_t, std::string& text);
int16_t QvConvAlwaysYes(uint16_t, uint16_t, std::string& text);
int16_t QvConvNoAsNone(uint16_t, uint16_t, std::string& text);
int16_t QvConvAtAutoAsAuto(uint16_t, uint16_t, std::string& text);
int16_t QvConvAlwaysDataGrid(uint16_t, uint16_t, std::string& text);
int16_t QvConvBandsOrGrids(uint16_t, uint16_t, std::string& text);
int16_t QvConvColumnAsOne(uint16_t, uint16_t, std::string& text);
int16_t QvConvSkipColumn(uint16_t, uint16_t, std::string& text);
int16_t QvConvColumnAsZero(uint16_t, uint16_t, std::string& text);
}
