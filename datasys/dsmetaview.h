// The object through which a data sheet window registers with its sheet.
// The data sheet editor derives its own meta view from this one and keeps
// the shown sheet in it.
#pragma once

#include <cstdint>

#include "qvmetadoc.h"
#include "qvobject.h"

class CQvDSMetaView : public CQvObject, public CQvObserver {
  DECLARE_DYNAMIC(CQvDSMetaView)
 public:
  CQvDSMetaView() = default;
  ~CQvDSMetaView() override;
  CQvDSMetaView(const CQvDSMetaView&) = delete;
  CQvDSMetaView& operator=(const CQvDSMetaView&) = delete;

  // The shown sheet; no reference is added.
  CQvMetaDocument* GetDataSheet() const { return m_pDataSheet; }
  // Hands the sheet to the view's attach operation and answers its result.
  int16_t SetDataSheet(CQvMetaDocument* sheet) { return AttachDocument(sheet); }

  void OnObjectNotify(CQvAttrObject* object, CQvObject* sender, int16_t code,
                      CQvObject* hint) override {}

 protected:
  // Observes the new sheet in place of the old one; answers 1.
  virtual int16_t AttachDocument(CQvMetaDocument* sheet);

  CQvMetaDocument* m_pDataSheet = nullptr;  // not counted: the sheet outlives its views
};
