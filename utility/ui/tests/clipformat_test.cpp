/*
 * Exercises the clipboard and drag side of the utility library together with its table of command
 * tips. Internal data types are mapped to clipboard formats and back, and those formats then name
 * the entries of a QMimeData that the readers, the drag source and the format enumerator work on.
 * Formats and tips sit in tables shared by the process, so two of the tests register the formats
 * themselves and expect the answer 1 both times. A small typed object serves as the provider being
 * dragged.
 */
#include <gtest/gtest.h>

#include <QMimeData>
#include <memory>

#include "messages.h"
#include "qvclip.h"
#include "qvdragsrc.h"
#include "uiclip.h"
#include "uidrag.h"

namespace {

// An object that tells its data type, as graph objects do.
class Typed : public CQvObject, public IQvDataType {
 public:
  explicit Typed(uint32_t type) : m_type(type) {}
  // IQvDataType is answered here with a reference added for the caller; any other interface goes
  // to CQvObject.
  HRESULT QueryInterface(REFIID iid, void** ppv) override {
    if (iid == IID_IQvDataType) {
      *ppv = static_cast<IQvDataType*>(this);
      CQvObject::AddRef();
      return QV_S_OK;
    }
    return CQvObject::QueryInterface(iid, ppv);
  }
  // Forwarding keeps a single count, the one in CQvObject, so a reference taken in QueryInterface
  // can be released through the interface pointer.
  int32_t AddRef() override { return CQvObject::AddRef(); }
  int32_t Release() override { return CQvObject::Release(); }
  uint32_t GetDataType() override { return m_type; }

 private:
  uint32_t m_type;
};

}  // namespace

TEST(ClipboardTypes, InternalTypesMapToTheirRegisteredFormats) {
  ASSERT_EQ(QvRegisterClipboardFormats(), 1);
  // 25 private types, Link Source and the two text types.
  EXPECT_EQ(QvGetTypeFormatCount(), 28);
  // The registered name ends in the type's value in decimal: 0x100000A is 16777226.
  uint16_t block = QvTypeToClipboardFormat(0x100000A);
  EXPECT_EQ(block, vexo::win::RegisterClipboardFormat("QVTSYS_16777226"));
  EXPECT_EQ(QvClipboardFormatToType(block), 0x100000Au);
  uint16_t link = QvTypeToClipboardFormat(0x100001A);
  EXPECT_EQ(link, vexo::win::RegisterClipboardFormat("Link Source"));
  EXPECT_EQ(QvClipboardFormatToType(link), 0x100001Au);
  // Plain text both ways for 0x100001B, one way for 0x100001D.
  EXPECT_EQ(QvTypeToClipboardFormat(0x100001D), vexo::win::CF_TEXT);
  EXPECT_EQ(QvTypeToClipboardFormat(0x100001B), vexo::win::CF_TEXT);
  EXPECT_EQ(QvClipboardFormatToType(vexo::win::CF_TEXT), 0x100001Bu);
  // A type without a clipboard format gives 0, which callers can test for.
  EXPECT_EQ(QvTypeToClipboardFormat(0x1000019), 0u);
  EXPECT_EQ(vexo::ui::UiMimeTypeOfFormat(block), QStringLiteral("application/x-vexo-QVTSYS_16777226"));
}

TEST(ClipboardTypes, DraggedObjectsResolveOnlyForTheirOwnTypeAndDrag) {
  CQvRef<Typed> plot(new Typed(0x1000001));
  CQvDragSource source(plot.get(), QV_DROPEFFECT_COPY);
  EXPECT_EQ(source.GetDataType(), 0x1000001u);
  EXPECT_EQ(source.GetFormat(), QvTypeToClipboardFormat(0x1000001));
  // The caller owns the returned data, hence the unique_ptr.
  std::unique_ptr<QMimeData> data(vexo::ui::UiNewDragData(source.GetFormat(), plot.get()));
  EXPECT_EQ(QvGetDraggedObject(data.get(), 0x1000001), plot.get());
  EXPECT_FALSE(QvDataHasObjectOfType(data.get(), 0x1000002));
  // Ending the drag cuts the link to the object while the QMimeData itself lives on, so a late
  // reader gets null instead of the pointer.
  vexo::ui::UiEndDrag(data.get());
  EXPECT_EQ(QvGetDraggedObject(data.get(), 0x1000001), nullptr);
  // A provider that does not tell its type has nothing to drag.
  CQvRef<CQvObject> plain(new CQvObject);
  CQvDragSource none(plain.get(), QV_DROPEFFECT_COPY);
  EXPECT_EQ(none.GetFormat(), 0u);
  EXPECT_EQ(none.DoDragDrop(), 0);
}

TEST(CommandTips, LaterRegistrationsReplaceAndTheTableEndsAtIdOne) {
  static const QV_COMMAND_TIP first[] = {{44076, "Go To Cell"}, {57607, "Print"}, {1, nullptr}};
  // 57607 is in both tables and the later text wins, while 44076 survives because registering adds
  // to what is there. The entry for 42 stands behind the end mark of id 1 and must not be read.
  static const QV_COMMAND_TIP second[] = {{57607, "Print the data sheet"}, {1, nullptr}, {42, "after"}};
  RegisterCommandTips(first);
  RegisterCommandTips(second);
  EXPECT_STREQ(LookupCommandTip(44076), "Go To Cell");
  EXPECT_STREQ(LookupCommandTip(57607), "Print the data sheet");
  EXPECT_EQ(LookupCommandTip(42), nullptr);
}

TEST(ClipboardTypes, TheDataObjectReadersFindATypesStreamAndItsObjectCount) {
  ASSERT_EQ(QvRegisterClipboardFormats(), 1);
  const uint16_t objects = QvTypeToClipboardFormat(0x1000018), block = QvTypeToClipboardFormat(0x100000A);
  // Two objects' stream under the graph objects' format, text beside it.
  std::string stream("\x02\x00\x00\x00payload", 11);
  QMimeData data;
  vexo::ui::UiFillMimeData(&data, {{objects, QByteArray(stream.data(), static_cast<qsizetype>(stream.size()))},
                                   {vexo::win::CF_TEXT, QByteArray("1\t2\n")}});
  QvFormatEtc entry;
  ASSERT_EQ(QvDataObjectHasFormat(&data, objects, &entry), 1);
  EXPECT_EQ(entry.format, objects);
  // The medium tells the two kinds of entry apart: ISTORAGE for bytes that can be read, HGLOBAL
  // for a running drag's object, as further down.
  EXPECT_EQ(entry.medium, QV_TYMED_ISTORAGE);
  EXPECT_EQ(QvDataObjectHasFormat(&data, block, &entry), 0);
  std::optional<std::string> read = QvGetDataForType(&data, 0x1000018);
  ASSERT_TRUE(read.has_value());
  // All 11 bytes come back, including the zero bytes inside the count.
  EXPECT_EQ(*read, stream);
  // The first four bytes, 02 00 00 00, are a little-endian count of 2; the other seven are the
  // payload.
  EXPECT_EQ(QvReadDocumentObjectCount(*read), 2);
  EXPECT_EQ(QvReadGlobalDword(&*read), 2u);
  EXPECT_FALSE(QvGetDataForType(&data, 0x100000A).has_value());
  // Blocks too short to hold a count.
  const std::string shortBlock("\x01\x02", 2);
  // Two bytes cannot hold the four-byte count. This reader reports that as -1, while
  // QvReadGlobalDword answers 0, which cannot be told from a stored zero.
  EXPECT_EQ(QvReadDocumentObjectCount(shortBlock), -1);
  EXPECT_EQ(QvReadGlobalDword(&shortBlock), 0u);
  EXPECT_EQ(QvReadGlobalDword(nullptr), 0u);
  // A running drag's object of this process is no stream to read.
  CQvRef<Typed> plot(new Typed(0x1000018));
  std::unique_ptr<QMimeData> drag(vexo::ui::UiNewDragData(objects, plot.get()));
  // The format counts as present although no stream can be read for it, so a caller must still
  // check the result of QvGetDataForType.
  ASSERT_EQ(QvDataObjectHasFormat(drag.get(), objects, &entry), 1);
  EXPECT_EQ(entry.medium, QV_TYMED_HGLOBAL);
  EXPECT_FALSE(QvGetDataForType(drag.get(), 0x1000018).has_value());
  vexo::ui::UiEndDrag(drag.get());
}

TEST(ClipboardTypes, TheDragSourcesFormatEnumeratorStepsSkipsResetsAndClones) {
  CQvRef<Typed> plot(new Typed(0x1000001));
  CQvDragSource source(plot.get(), QV_DROPEFFECT_COPY);
  CQvRef<CQvFormatEnum> formats(source.EnumFormats());
  QvFormatEtc got[2];
  // Starts at a number no call here would deliver, so the 1 below proves that it was written.
  uint32_t fetched = 9;
  EXPECT_EQ(formats->Next(0, got, &fetched), QV_E_INVALIDARG);
  EXPECT_EQ(formats->Next(1, nullptr, &fetched), QV_E_INVALIDARG);
  // Two entries are asked for and one exists: the answer is QV_S_FALSE, yet the entry is delivered
  // and counted.
  EXPECT_EQ(formats->Next(2, got, &fetched), QV_S_FALSE);
  EXPECT_EQ(fetched, 1u);
  EXPECT_EQ(got[0].format, source.GetFormat());
  EXPECT_EQ(formats->Next(1, got, &fetched), QV_S_FALSE);
  EXPECT_EQ(fetched, 0u);
  EXPECT_EQ(formats->Reset(), QV_S_OK);
  // The clone takes over the position, here the first entry after the reset, and then moves
  // independently of the original.
  CQvRef<CQvFormatEnum> copy(formats->Clone());
  EXPECT_EQ(formats->Skip(1), QV_S_OK);
  // The only entry has been passed already, so there is nothing left to skip.
  EXPECT_EQ(formats->Skip(1), QV_S_FALSE);
  EXPECT_EQ(formats->Skip(0), QV_E_INVALIDARG);
  // The clone stayed at the first entry.
  EXPECT_EQ(copy->Next(1, got, nullptr), QV_S_OK);
  // The call above gave no count pointer, which is accepted when one entry is asked for.
  EXPECT_EQ(got[0].format, source.GetFormat());
  // A provider that tells no type offers nothing.
  CQvRef<CQvObject> plain(new CQvObject);
  CQvDragSource none(plain.get(), QV_DROPEFFECT_COPY);
  // The enumerator still exists in this case; it is merely empty.
  CQvRef<CQvFormatEnum> empty(none.EnumFormats());
  EXPECT_EQ(empty->Next(1, got, &fetched), QV_S_FALSE);
  EXPECT_EQ(fetched, 0u);
}
