#include <gtest/gtest.h>

#include <QMimeData>
#include <memory>

#include "messages.h"
#include "uiclip.h"
#include "uidrag.h"

using namespace vexo::ui;

TEST(ClipboardFormats, RegisteredNamesTravelAsVexoMimeTypes) {
  unsigned block = UiRegisterClipboardFormat("QVTSYS_16777226");
  unsigned link = UiRegisterClipboardFormat("Link Source");
  EXPECT_GE(block, 0xC000u);
  EXPECT_EQ(UiRegisterClipboardFormat("qvtsys_16777226"), block);
  EXPECT_EQ(UiMimeTypeOfFormat(block), QStringLiteral("application/x-vexo-QVTSYS_16777226"));
  EXPECT_EQ(UiMimeTypeOfFormat(link), QStringLiteral("application/x-vexo-Link%20Source"));
  EXPECT_EQ(UiMimeTypeOfFormat(vexo::win::CF_TEXT), QStringLiteral("text/plain"));
  EXPECT_EQ(UiFormatOfMimeType(QStringLiteral("application/x-vexo-Link%20Source")), link);
  EXPECT_EQ(UiFormatOfMimeType(QStringLiteral("text/plain")), vexo::win::CF_TEXT);
  // Types nobody here registered, or written in a form we never write, are
  // no formats of ours.
  EXPECT_EQ(UiFormatOfMimeType(QStringLiteral("application/x-vexo-NeverRegistered")), 0u);
  EXPECT_EQ(UiFormatOfMimeType(QStringLiteral("application/x-vexo-Link Source")), 0u);
  EXPECT_EQ(UiFormatOfMimeType(QStringLiteral("image/png")), 0u);
  EXPECT_EQ(UiMimeTypeOfFormat(0x1234), QString());
}

TEST(ClipboardFormats, TextAndPrivateDataRoundTripThroughTheClipboard) {
  unsigned block = UiRegisterClipboardFormat("QVTSYS_16777226");
  QByteArray bytes("\x01\x02\x00\xFF", 4);
  UiSetClipboardData({{vexo::win::CF_TEXT, QByteArray("1\t2\r\n3\t4\r\n")}, {block, bytes}});
  EXPECT_TRUE(UiIsClipboardFormatAvailable(block));
  EXPECT_TRUE(UiIsClipboardFormatAvailable(vexo::win::CF_TEXT));
  EXPECT_EQ(UiGetClipboardData(block), bytes);
  EXPECT_EQ(UiGetClipboardData(vexo::win::CF_TEXT), QByteArray("1\t2\r\n3\t4\r\n"));
  std::vector<unsigned> formats = UiEnumClipboardFormats();
  EXPECT_NE(std::find(formats.begin(), formats.end(), block), formats.end());
  UiEmptyClipboard();
  EXPECT_FALSE(UiIsClipboardFormatAvailable(block));
}

TEST(DragTokens, OnlyTheRunningDragOfThisProcessResolves) {
  unsigned block = UiRegisterClipboardFormat("QVTSYS_16777226");
  unsigned other = UiRegisterClipboardFormat("QVTSYS_16777227");
  int object = 42;
  std::unique_ptr<QMimeData> data(UiNewDragData(block, &object));
  EXPECT_EQ(UiResolveDragData(data.get(), block), &object);
  EXPECT_EQ(UiResolveDragData(data.get(), other), nullptr);
  // Another data object under the same type, with bytes of its own (what a
  // foreign program could offer), gives nothing; nor does a copy of the
  // token under a different format.
  QMimeData forged;
  forged.setData(UiMimeTypeOfFormat(block), QByteArray(16, '\x07'));
  EXPECT_EQ(UiResolveDragData(&forged, block), nullptr);
  QMimeData moved;
  moved.setData(UiMimeTypeOfFormat(other), data->data(UiMimeTypeOfFormat(block)));
  EXPECT_EQ(UiResolveDragData(&moved, other), nullptr);
  // Once the drag is over the token is dead.
  UiEndDrag(data.get());
  EXPECT_EQ(UiResolveDragData(data.get(), block), nullptr);
  EXPECT_EQ(UiResolveDragData(nullptr, block), nullptr);
}
