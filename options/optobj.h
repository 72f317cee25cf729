// Option objects: framework commands whose attributes are options, one kind
// per options page. Reads of an option attribute answer the option store,
// writes pass the store's check first, and only a value the store took
// reaches the object's member field; the store stays the authority every
// other module reads.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qvcommand.h"

// One member field of a kind: the option it mirrors and its width.
struct QvOptionField {
  uint16_t id;
  char type;  // 'w' 16-bit, 'f' 32-bit float, 's' string
};

struct QvOptionKind {
  const char* pszClassName;
  const char* pszTypeName;
  const char* pszCaption;
  uint16_t nCommandId;
  uint16_t nMenuId;
  std::vector<QvOptionField> fields;  // id map order
  std::vector<uint16_t> attributes;   // display order, closed by 0
};

class CQvOptionObject : public CQvCommand {
  DECLARE_DYNAMIC(CQvOptionObject)
 public:
  static CQvTypeRecord typeInfo;

  CQvOptionObject();
  // kind indexes QvOptionKinds.
  explicit CQvOptionObject(int kind);
  ~CQvOptionObject() override;

  // The kind's version word, then the attribute records; loading applies
  // each record like a value set by hand.
  void Serialize(CArchive& ar) override;
  int16_t GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) override;
  // Stores every member changed since it was loaded as its option; 0 when
  // any was refused (the others are stored all the same, each refusal
  // reported by the store's check).
  int16_t OnUpdate(uint32_t hint) override;
  const QV_IDMAP* GetAttributeMap() const override;
  CQvTypeRecord* GetTypeRecord() const override;
  uint16_t GetCommandId(int16_t flag) const override;
  CQvObject* CreateCopy() override;

  // Hands every attribute the kind shows, in display order, to the
  // callback as a text value holding the option's current text; dialogs and
  // records are filled this way so that they show what the store holds.
  using AttributeCallback = void (*)(CQvTextValue& value, void* arg1, void* arg2);
  void ForEachAttribute(AttributeCallback callback, void* arg1, void* arg2, int16_t mode);

  int GetKind() const { return m_nKind; }
  // The member field of an option as text ("" for an option of another kind).
  std::string GetMemberText(uint16_t id) const;

  // Member access for the id map's handlers.
  int16_t ReadMember(CQvAttrValue* value);
  int16_t WriteMember(CQvAttrValue* value);

 private:
  struct Member {
    int16_t w = 0;
    float f = 0;
    std::string s;
  };
  const QvOptionField* FindField(uint16_t id) const;
  void LoadMembersFromStore();

  int m_nKind = -1;
  std::vector<Member> m_members;
  std::vector<std::string> m_loaded;  // each member's text as last loaded or stored
};

// The eight kinds, in the order of their menu ids: General, Paths,
// DocumentSettings, Fonts, Undo, Error, Cycle, ResizeGraph.
extern const std::vector<QvOptionKind>& QvOptionKinds();
// A new object of the kind, count 0; null for an unknown kind.
CQvOptionObject* NewOptionObject(int kind);

// Options menu commands: a new object of the kind the menu id names is run
// (its page shown and applied); answers what running it answered, 0 for
// ids that name no kind.
int16_t CreateOptionsObject(uint16_t menuId);

void RegisterOptionBaseType();
void UnregisterOptionBaseType();
// In the order Cycle, DocumentSettings, ResizeGraph, Error, Fonts, General,
// Paths, Undo.
void RegisterOptionKinds();
void UnregisterOptionKinds();

// The kinds by their class names.
#define QV_DECLARE_OPTION_KIND(cls, index)          \
  class cls : public CQvOptionObject {              \
    DECLARE_DYNCREATE(cls)                          \
   public:                                          \
    cls() : CQvOptionObject(index) {}               \
  };
QV_DECLARE_OPTION_KIND(CQvOptionsGeneral, 0)
QV_DECLARE_OPTION_KIND(CQvOptionsPaths, 1)
QV_DECLARE_OPTION_KIND(CQvOptionsDocumentSettings, 2)
QV_DECLARE_OPTION_KIND(CQvOptionsFonts, 3)
QV_DECLARE_OPTION_KIND(CQvOptionsUndo, 4)
QV_DECLARE_OPTION_KIND(CQvOptionsError, 5)
QV_DECLARE_OPTION_KIND(CQvOptionsCycle, 6)
QV_DECLARE_OPTION_KIND(CQvOptionsResizeGraph, 7)
#undef QV_DECLARE_OPTION_KIND
