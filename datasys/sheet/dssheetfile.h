// Reading and writing a sheet as a data sheet file. A damaged file changes
// nothing of the sheet: it is read whole before any of it is applied.
#pragma once

class CArchive;
class CQvDataSheet;

void ReadDataSheetFile(CArchive& ar, CQvDataSheet* sheet);
// Version 0xFD, the form saved today.
void WriteDataSheetFile(CArchive& ar, CQvDataSheet* sheet);
// Version 0xFF, the fixed-record form.
void WriteDataSheetRecords(CArchive& ar, CQvDataSheet* sheet);
void SerializeRecords(CQvDataSheet* sheet, CArchive& ar);
