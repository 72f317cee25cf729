// Holds an object alive for the length of a call. An object that nobody
// holds yet (count 0, the caller's fresh object) is handed back without
// being destroyed; an object that others held is released as usual, so it
// goes when the call took its last holder away.
#pragma once

#include "qvobject.h"

class QvPin {
 public:
  explicit QvPin(CQvObject* object)
      : m_p(object), m_bFresh(object && object->GetRefCount() == 0) {
    if (m_p) m_p->AddRef();
  }
  ~QvPin() {
    if (!m_p) return;
    if (m_bFresh) m_p->DecRef();
    else m_p->Release();
  }
  QvPin(const QvPin&) = delete;
  QvPin& operator=(const QvPin&) = delete;

 private:
  CQvObject* m_p;
  bool m_bFresh;
};
