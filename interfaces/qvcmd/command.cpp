/*
 * Turns one line of statement text into a command object, runs it, and turns it back into text
 * that repeats the action. QvCommandFromText parses the line, creates the command by name and
 * fills its argument slots, which hold text until they are used. QvExecuteCommand then calls
 * Execute, where OnExecute picks the handler, the settings path or the installed executor, and a
 * command that succeeds can go to the history as script text. The later functions copy, move,
 * rename and convert objects in their containers. The executor pointer is shared by all commands
 * and must be set before commands that depend on it run.
 */
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "qvcmdimpl.h"
#include "qvcmdtext.h"
#include "qvcommand.h"
#include "qvexcept.h"

// The macro needs the default constructor, since loading and creation by class name build an empty
// object first. The schema stays 0 because Serialize writes and checks a version number of its
// own.
IMPLEMENT_SERIAL(CQvCommand, CQvAttrObject, 0)

CQvTypeRecord CQvCommand::typeInfo;

namespace {
QvCommandExecutor g_executor = nullptr;

bool IsFrameworkArg(uint16_t id) { return id == QV_ATTR_NAME || id == QV_ATTR_TYPE; }

// An argument's name in the statement: the descriptor's script name, or its
// number when it has none (positional and unnamed arguments).
std::string ArgName(uint16_t id) {
  const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
  if (d && d->pszName && *d->pszName && strcmp(d->pszName, "{") != 0) return d->pszName;
  return std::to_string(id);
}

bool IsNumber(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

// Three forms mean "no value": null, empty, and the single character \x01. A longer text that
// merely starts with \x01 is a value.
bool QvIsAbsentText(const char* text) {
  return !text || !*text || (text[0] == '\x01' && text[1] == 0);
}

// Returns the previous executor so that a caller can put it back later. Passing null removes the
// executor, and commands that would have reached it then report 9012.
QvCommandExecutor QvSetCommandExecutor(QvCommandExecutor executor) {
  QvCommandExecutor old = g_executor;
  g_executor = executor;
  return old;
}

// ---------------------------------------------------------------- CQvCommand

CQvCommand::CQvCommand() = default;

// The slots are built here from the type's attribute list, all absent, so the type must already
// know its attributes. The two trailing integers are ignored.
CQvCommand::CQvCommand(CQvTypeRecord* type, CQvPageRecord* page, int32_t, int32_t)
    : m_pCommandType(type), m_pPage(page) {
  if (type) m_pType = type;
  BuildArguments();
}

// The members are listed by hand, so a new member has to be added here too or CreateCopy will lose
// it. The copy refers to the same target object as the original and does not duplicate it.
CQvCommand::CQvCommand(const CQvCommand& other)
    : CQvAttrObject(other),
      m_pCommandType(other.m_pCommandType),
      m_pPage(other.m_pPage),
      m_args(other.m_args),
      m_target(other.m_target),
      m_wFlags(other.m_wFlags),
      m_dwObjectRef(other.m_dwObjectRef),
      m_nObjectIndex(other.m_nObjectIndex),
      m_strName(other.m_strName),
      m_nGeneral(other.m_nGeneral),
      m_settingTypes(other.m_settingTypes) {}

CQvCommand::~CQvCommand() = default;

// Makes one absent slot per attribute in the type's order. Texts set earlier are dropped, and a
// command without a type ends up with no slots until SetSubCommand adds them.
void CQvCommand::BuildArguments() {
  m_args.clear();
  if (!m_pCommandType) return;
  for (uint16_t id : m_pCommandType->GetAttributeIds()) m_args.push_back({id, {}, false});
}

CQvObject* CQvCommand::CreateCopy() { return new CQvCommand(*this); }

CQvTypeRecord* CQvCommand::GetTypeRecord() const {
  if (m_pCommandType) return m_pCommandType;
  return m_pType ? m_pType : &typeInfo;
}

// The arguments travel as the command's statement text.
void CQvCommand::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<uint16_t>(1) << GetScriptText();
    return;
  }
  // Loading reads the version before the text, in the order they were stored. The arguments go
  // through the same parser and name lookup as typed statements, so a text that does not parse or
  // names an unknown argument is a bad schema.
  uint16_t version;
  std::string text;
  ar >> version >> text;
  if (version != 1) OnVersionMismatch(16);
  QvCommandStatement st;
  if (!QvParseCommandStatement(text, st, nullptr))
    AfxThrowArchiveException(CArchiveException::badSchema);
  for (auto& [name, value] : st.args)
    if (!SetSubCommandByName(name.c_str(), value.c_str()))
      AfxThrowArchiveException(CArchiveException::badSchema);
}

// A name set on the object itself wins, which is how general and setting commands, which have no
// command type, get theirs. For a typed command the type's command name comes before its type
// name.
std::string CQvCommand::GetCommandName() const {
  if (!m_strName.empty()) return m_strName;
  if (m_pCommandType) {
    if (!m_pCommandType->GetCommandName().empty()) return m_pCommandType->GetCommandName();
    return m_pCommandType->GetTypeName();
  }
  if (m_pType && !m_pType->GetCommandName().empty()) return m_pType->GetCommandName();
  return GetRuntimeClass()->m_lpszClassName;
}

std::string CQvCommand::GetDisplayName() const {
  if (m_pPage && !m_pPage->GetCaption().empty()) return m_pPage->GetCaption();
  if (m_pCommandType) return m_pCommandType->GetDisplayName();
  return GetCommandName();
}

CQvCommand::Argument* CQvCommand::FindArgument(uint16_t id) {
  for (Argument& a : m_args)
    if (a.id == id) return &a;
  return nullptr;
}

const CQvCommand::Argument* CQvCommand::FindArgument(uint16_t id) const {
  return const_cast<CQvCommand*>(this)->FindArgument(id);
}

// Returns null for a slot that is missing, unset or holds an absent text, so callers need only one
// test. The pointer leads into the slot's own string and lasts only until that slot changes or a
// new slot is added to the vector.
const char* CQvCommand::GetArgumentText(uint16_t id) const {
  const Argument* a = FindArgument(id);
  if (!a || !a->present || QvIsAbsentText(a->text.c_str())) return nullptr;
  return a->text.c_str();
}

bool CQvCommand::GetArgumentValue(uint16_t id, CQvAttrValue& value) const {
  const char* t = GetArgumentText(id);
  if (!t) return false;
  value.SetId(id);
  return value.FromText(t);
}

// Null text marks the argument as not given, while a lone \x01 leaves the slot as it was. An empty
// string sets the present flag, yet GetArgumentText still answers null for it. An id without a
// slot gets a new one at the end, and id 0 is ignored.
void CQvCommand::SetSubCommand(uint16_t id, const char* text) {
  if (id == 0) return;
  if (text && text[0] == '\x01' && text[1] == 0) return;
  Argument* a = FindArgument(id);
  if (!a) {
    m_args.push_back({id, {}, false});
    a = &m_args.back();
  }
  a->present = text != nullptr;
  a->text = text ? text : "";
}

std::vector<uint16_t> CQvCommand::ListedArgumentIds() const {
  // Members of group headings are arguments in their own right (a dialog's
  // fields). Tab pages mostly regroup the same fields, but some hold fields
  // of their own (NonlinLS's Predicted); a field listed twice counts where
  // it comes first.
  if (!m_pCommandType) return {};
  CQvAttrList list(m_pCommandType, CQvAttrList::expandGroups | CQvAttrList::expandPages);
  return list.GetIds();
}

// Tries the narrowest meaning first: a number, the command's listed arguments, Name and Type, the
// setting types' attributes, and last the descriptors of all attributes. GetScriptText relies on
// this order to see whether a written name will read back to the same id, so a change here changes
// the text it produces.
uint16_t CQvCommand::ResolveArgumentName(const std::string& name) const {
  if (name.empty()) return 0;
  if (IsNumber(name)) {
    // Five digits are enough for a 16-bit id, so "123456" is refused before conversion, while
    // "00012" gives 12. A number is not checked against the command's list, which lets a script
    // name an attribute that has no usable name.
    if (name.size() > 5) return 0;
    unsigned long id = strtoul(name.c_str(), nullptr, 10);
    return id == 0 || id >= QV_IDMAP_READ_BASE ? 0 : static_cast<uint16_t>(id);
  }
  for (uint16_t id : ListedArgumentIds())
    if (QvSameNoCase(ArgName(id), name)) return id;
  if (QvSameNoCase(name, "Name")) return QV_ATTR_NAME;
  // An ordinary typed command stops here: a name outside its list is unknown to it, even when some
  // other object has such an attribute.
  if (QvSameNoCase(name, "Type")) return QV_ATTR_TYPE;
  // Setting and general commands take any attribute of their objects.
  if (m_pCommandType && !IsSettingCommand() && !m_nGeneral) return 0;
  for (CQvTypeRecord* t : m_settingTypes)
    for (uint16_t id : t->GetAttributeIds())
      if (QvSameNoCase(ArgName(id), name)) return id;
  if (const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptorByName(name.c_str())) return d->nId;
  return 0;
}

bool CQvCommand::SetSubCommandByName(const char* name, const char* text) {
  uint16_t id = ResolveArgumentName(name ? name : "");
  if (!id) return false;
  SetSubCommand(id, text);
  return true;
}

// Empties the slot but keeps it, so the argument holds its place in the order and GetSetAttribute
// can still write to it.
void CQvCommand::ClearArgument(uint16_t id) {
  if (Argument* a = FindArgument(id)) {
    a->present = false;
    a->text.clear();
  }
}

// Looks only at the first argument that is neither Name nor Type and whose descriptor, if it has
// one, carries a name. If that argument has no value the answer is null; the search does not go on
// to later ones.
const char* CQvCommand::GetValueText() const {
  for (const Argument& a : m_args) {
    if (IsFrameworkArg(a.id)) continue;
    const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(a.id);
    if (d && (!d->pszName || !*d->pszName)) continue;
    return GetArgumentText(a.id);
  }
  return nullptr;
}

int16_t CQvCommand::GetSetAttribute(CQvAttrRequest* request, int32_t passthrough, int16_t read) {
  // Accessors of the class win; arguments without one live in their slots.
  int16_t r = CQvAttrObject::GetSetAttribute(request, passthrough, read);
  uint16_t id = request ? request->GetAttributeId() : 0;
  if (r || !id || !FindArgument(id)) return r;
  // Slots hold text only, so reading parses the text into the value and writing formats the value
  // back to text. A text that does not parse reads as 0, the same as an argument that was not
  // given.
  CQvAttrValue* v = request->GetValue();
  if (read) {
    const char* t = GetArgumentText(id);
    return t && v->FromText(t) ? 1 : 0;
  }
  std::string t;
  if (!v->ToText(t)) return 0;
  SetSubCommand(id, t.c_str());
  return 1;
}

// An explicit Name argument wins over the target's own name.
std::string CQvCommand::GetObjectName() const {
  if (const char* n = GetArgumentText(QV_ATTR_NAME)) return QvTrimSpace(n);
  return m_target ? m_target->GetName() : std::string();
}

// The Type argument may name any registered type here, whereas SettingType accepts only types that
// belong to this command.
CQvTypeRecord* CQvCommand::GetObjectType() const {
  if (const char* t = GetArgumentText(QV_ATTR_TYPE)) return QvGetType(QvTrimSpace(t).c_str());
  if (m_target) return m_target->GetTypeRecord();
  return SettingType();
}

// Several types can share one setting command, and then only the Type argument can tell them
// apart. With two candidates and no Type the answer is null; with one candidate Type can be left
// out. A Type that matches none of them also gives null and does not fall back to the single
// candidate.
CQvTypeRecord* CQvCommand::SettingType() const {
  if (const char* t = GetArgumentText(QV_ATTR_TYPE)) {
    for (CQvTypeRecord* r : m_settingTypes)
      if (QvSameNoCase(r->GetTypeName(), QvTrimSpace(t))) return r;
    return nullptr;
  }
  return m_settingTypes.size() == 1 ? m_settingTypes.front() : nullptr;
}

// The text is built after the command has run, so it shows any arguments that running it changed.
// A command that returns 0 leaves the buffer untouched and adds nothing to the history.
int16_t CQvCommand::Execute(std::string* buffer, int16_t flag) {
  int16_t result = OnExecute();
  if (result) {
    std::string text = GetScriptText();
    if (buffer) *buffer = text;
    if (flag && !(m_wFlags & flagNoHistory)) QvAppendHistory(text);
  }
  return result;
}

// The order of the tests decides who runs the command: a general command's handler, the page's
// handler, the settings path, the self-setting update, and then the installed executor. Each
// earlier case hides the later ones, so a page with a handler takes over even a setting command.
int16_t CQvCommand::OnExecute() {
  if (m_nGeneral) {
    QvCommandHandler h = QvGetGeneralCommandHandler(m_nGeneral);
    if (!h) {
      qvcmd::Report(9012, GetCommandName());
      return 0;
    }
    return h(this);
  }
  if (m_pPage && m_pPage->GetHandler()) return m_pPage->GetHandler()(this);
  if (IsSettingCommand()) return ApplySettings();
  // A command object that is itself what its setting command sets (an
  // option kind) takes its values; the window layer shows its page first.
  if (IsSelfSetting()) return OnUpdate(0) ? 1 : 0;
  if (g_executor) return g_executor(this);
  qvcmd::Report(9012, GetCommandName());
  return 0;
}

// A setting command writes its arguments into the object it names (made in
// its container when the name is a path to an object that is missing; a new
// object of its type when it names none and the type is no document) as one
// undo step, then lets the object take the changes (OnUpdate).
int16_t CQvCommand::ApplySettings() {
  CQvTypeRecord* type = SettingType();
  // A target that is already set is used as it is, and the Name argument is then not looked up.
  // The name only finds or makes an object when there is no target.
  CQvRef<CQvAttrObject> target(m_target.get());
  std::string name = GetObjectName();
  if (!target && !name.empty()) {
    // An object inside a document is reached by its path and made there
    // when it is missing, as the text of a copied sheet makes its objects.
    target = QvFindObjectByPath(type, name.c_str(), 1);
    if (!target) {
      qvcmd::Report(9011, name);
      return 0;
    }
  }
  if (!target && type && !QvIsDocumentType(type)) {
    CQvRef<CQvObject> made(QvNewObjectOfType(type, 1));
    target = dynamic_cast<CQvAttrObject*>(made.get());
  }
  // Reached without a target when the type is unknown or ambiguous, is a document type, or could
  // not be made into an object with attributes. The message names the type if there is one,
  // otherwise the command.
  if (!target) {
    qvcmd::Report(9001, type ? type->GetTypeName() : GetCommandName());
    return 0;
  }
  return ApplyArguments(target.get());
}

// Works in two passes over the present arguments. The first parses each text with its attribute's
// rules and stops at the first bad one before the object is touched. The second writes the values
// inside one edit context. Name and Type are skipped because they choose the object and are not
// settings on it. QvApplyCommandToObject calls this directly, without the lookup in ApplySettings.
int16_t CQvCommand::ApplyArguments(CQvAttrObject* object) {
  if (!object) return 0;
  qvcmd::Pin pin(object);
  CQvAttrObject* target = object;
  // Every value is checked before any is applied, so a bad one changes
  // nothing.
  std::vector<CQvAttrValue> values;
  for (const Argument& a : m_args) {
    if (IsFrameworkArg(a.id) || !a.present || QvIsAbsentText(a.text.c_str())) continue;
    CQvRef<CQvAttrInfo> info(QvFindAttributeInfo(a.id));
    CQvAttrValue v(a.id);
    if (!info || !info->ParseText(a.text.c_str(), v)) {
      qvcmd::Report(9015, a.text, ArgName(a.id));
      return 0;
    }
    values.push_back(v);
  }
  CQvEditContext context(GetCommandName());
  // A value can parse and still be refused by the object. The context is then cancelled and
  // OnUpdate is not called, so the object is never asked to take half a set of changes.
  for (CQvAttrValue& v : values)
    if (!v.ApplyTo(&context, target, 0)) {
      context.Cancel();
      qvcmd::Report(9015, v.GetString(), ArgName(v.GetId()));
      return 0;
    }
  context.Commit();
  target->OnUpdate(0);
  return 1;
}

// True when the type has a command name that differs from its type name in more than letter case.
// GetScriptText then writes that command with a Type argument, and OnExecute updates the object
// itself.
bool CQvCommand::IsSelfSetting() const {
  return m_pCommandType && !m_pCommandType->GetCommandName().empty() &&
         !QvSameNoCase(m_pCommandType->GetCommandName(), m_pCommandType->GetTypeName());
}

// Writes the command in the form QvParseCommandStatement reads: the name, a blank, then name=value
// pairs separated by a comma and a blank. Two arguments Title and N holding "a b" and "3" give
// Title="a b", N=3 after the command name.
std::string CQvCommand::GetScriptText() const {
  if (IsSelfSetting()) {
    // Its setting command with its present values, naming its type, so the
    // text sets the same values again.
    std::string text = m_pCommandType->GetCommandName();
    bool first = true;
    auto add = [&](const std::string& name, const std::string& value) {
      text += first ? " " : ", ";
      first = false;
      text += name + "=" + QvQuoteCommandValue(value);
    };
    for (const Argument& a : m_args) {
      if (IsFrameworkArg(a.id)) continue;
      std::string value;
      // The value is asked from the object through its attributes and not taken from the slot, so
      // a value held in a member of the class is written too.
      if (QvGetAttributeText(const_cast<CQvCommand*>(this), a.id, value)) add(ArgName(a.id), value);
    }
    if (!m_pCommandType->GetTypeName().empty()) add("Type", m_pCommandType->GetTypeName());
    return text;
  }
  std::string text = GetCommandName();
  // In the order of the type's list, arguments it does not list after them.
  std::vector<uint16_t> listed = ListedArgumentIds();
  std::vector<const Argument*> order;
  for (const Argument& a : m_args)
    if (a.present && !QvIsAbsentText(a.text.c_str())) order.push_back(&a);
  // An id that is not in the list ranks at the list's length, behind all listed ones, and the
  // stable sort keeps such ids in slot order. With the list 5, 9 and the slots 12, 9, 7, 5 the
  // ranks are 2, 1, 2, 0, which gives 5, 9, 12, 7.
  auto rank = [&](const Argument* a) {
    return std::find(listed.begin(), listed.end(), a->id) - listed.begin();
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](const Argument* x, const Argument* y) { return rank(x) < rank(y); });
  bool first = true;
  for (const Argument* a : order) {
    // A name that would read back into another argument (a name two
    // arguments share, an attribute this command does not list) is written
    // as the attribute number, which names exactly this one.
    std::string name = ArgName(a->id);
    if (ResolveArgumentName(name) != a->id) name = std::to_string(a->id);
    text += first ? " " : ", ";
    first = false;
    text += name + "=" + QvQuoteCommandValue(a->text);
  }
  return text;
}

// ---------------------------------------------------------------- creation

CQvCommand* QvCreateCommandByName(const char* name) {
  std::string n = QvTrimSpace(name ? name : "");
  if (n.empty()) {
    qvcmd::Report(9002, n);
    return nullptr;
  }
  CQvTypeRecord* type = QvGetType(n.c_str());
  if (type && type->IsCommandType()) {
    // A command with a command-object class of its own (the bridge from its
    // dialog form) is made of that class: "CQvCommandObject" and its name.
    if (CRuntimeClass* cls = CRuntimeClass::FromName("CQvCommandObject" + type->GetTypeName());
        cls && cls->m_pfnCreateObject && cls->IsDerivedFrom(RUNTIME_CLASS(CQvCommand))) {
      CObject* made = cls->CreateObject();
      // CreateObject hands back a plain CObject, so the cast decides whether it can be used. An
      // object of another kind is deleted here because nothing else holds it.
      if (auto* c = dynamic_cast<CQvCommand*>(made)) return c;
      delete made;
    }
    CQvRef<CQvObject> object(QvNewObjectOfType(type, 1));
    if (auto* c = dynamic_cast<CQvCommand*>(object.get())) {
      // Detach keeps the holder from releasing the command at the end of the block, and DecRef
      // gives back the reference the holder had. The caller then gets the command without a count
      // left over from this function.
      object.Detach();
      c->DecRef();
      return c;
    }
    return nullptr;
  }
  if (int16_t number = QvGetGeneralCommandNumber(n.c_str())) {
    auto* c = new CQvCommand;
    c->m_nGeneral = number;
    c->m_strName = QvGetGeneralCommandName(number);
    return c;
  }
  std::vector<CQvTypeRecord*> types = QvGetTypesOfCommand(n.c_str());
  if (!types.empty()) {
    auto* c = new CQvCommand;
    // The name is taken from the first type and not from the input. All the types stay as
    // candidates, and SettingType chooses between them once the Type argument is known.
    c->m_strName = types.front()->GetCommandName();
    c->m_settingTypes = types;
    return c;
  }
  qvcmd::Report(9002, n);
  return nullptr;
}

// Checks the same three kinds of command as QvCreateCommandByName but builds none. The name is not
// trimmed here, so blanks around it are part of what is looked up.
bool QvIsCommandName(const char* name) {
  if (!name || !*name) return false;
  CQvTypeRecord* t = QvGetType(name);
  if (t && t->IsCommandType()) return true;
  return QvGetGeneralCommandNumber(name) != 0 || QvLookupCommandType(name) != nullptr;
}

// Mode 2 widens the attribute list to everything that can be set on the object; any other mode
// keeps to the type's own list. A null object gives null without a message.
CQvCommand* QvCreateCommandForObject(CQvAttrObject* object, int16_t mode) {
  if (!object) return nullptr;
  CQvTypeRecord* t = object->GetTypeRecord();
  if (!t) {
    qvcmd::Report(9002, object->GetTypeName());
    return nullptr;
  }
  // The object's own setting command, filled with its present values, so
  // that its text sets another object (or this one again) to the same
  // state. A type registered without a setting command takes its values
  // through the general Set command, which names the type.
  auto* c = new CQvCommand;
  const std::string command = t->GetCommandName();
  if (command.empty()) {
    c->m_nGeneral = 1;
    c->m_strName = QvGetGeneralCommandName(1);
  } else {
    c->m_strName = command;
    c->m_settingTypes = {t};
  }
  std::vector<uint16_t> ids = t->GetAttributeIds();
  // A copy carries every value the object keeps, so that running its text
  // makes the same object again, not only what its dialog shows.
  if (mode == 2)
    for (uint16_t id : QvGetSettableAttributeIds(object))
      if (id != QV_ATTR_NAME && id != QV_ATTR_TYPE &&
          std::find(ids.begin(), ids.end(), id) == ids.end())
        ids.push_back(id);
  for (uint16_t id : ids) {
    const QV_ATTR_DESCRIPTOR* d = QvFindAttributeDescriptor(id);
    std::string text;
    // An attribute whose value cannot be read still gets a slot, marked absent. It keeps its place
    // in the order but does not appear in the text.
    bool has = d && d->valueClass.m_pClass && QvGetAttributeText(object, id, text);
    if (c->FindArgument(id)) continue;
    c->m_args.push_back({id, text, has});
  }
  c->SetTarget(object);
  // An object inside a document is named by its path, so that the text
  // reaches it (or makes it again) from a script.
  const std::string name = QvGetObjectPath(object);
  // Set after the loop so that the path replaces a plain name the loop may have stored in the same
  // slot.
  if (!name.empty()) c->SetSubCommand(QV_ATTR_NAME, name.c_str());
  if (!t->GetTypeName().empty()) c->SetSubCommand(QV_ATTR_TYPE, t->GetTypeName().c_str());
  return c;
}

// Exceptions from the command end here: they are reported and the result stays 0. The reference is
// given back when the function is left, also when an exception passes through it.
int16_t QvExecuteCommand(CQvCommand* command, int16_t flag, int32_t) {
  if (!command) return 0;
  // The caller owns the command; the temporary reference only keeps it alive
  // while it runs.
  command->AddRef();
  QvOnExit release([&] { command->DecRef(); });
  int16_t result = 0;
  try {
    result = command->Execute(nullptr, flag);
  } catch (...) {
    QvPassTaskUnwind();
    QvReportException(std::current_exception(), -1, -1);
  }
  return result;
}

// ---------------------------------------------------------------- document operations

int16_t QvApplyCommandToObject(CQvAttrObject* object, CQvCommand* command) {
  return command && object ? command->ApplyArguments(object) : 0;
}

// Splits a new name into document and object at the first colon: "Book1:Sheet" gives "Book1" and
// "Sheet", and "A:B:C" gives "A" and "B:C". A document's own name is not split and its destination
// is the project. Each output pointer may be null, and none is written when the document is not
// found.
int16_t QvResolveNewName(CQvTypeRecord* type, const char* newName,
                         CQvMetaDocument** destination, std::string* documentName,
                         std::string* name, int16_t* index) {
  std::string n = QvTrimSpace(newName ? newName : "");
  std::string doc;
  CQvMetaDocument* dest = QvGetProjectObject();
  if (!QvIsDocumentType(type)) {
    size_t colon = n.find(':');
    if (colon != std::string::npos) {
      doc = QvTrimSpace(n.substr(0, colon));
      n = QvTrimSpace(n.substr(colon + 1));
      dest = QvGetProjectObject()->FindDocument(nullptr, doc.c_str());
      if (!dest) {
        qvcmd::Report(9011, doc);
        return 0;
      }
    } else {
      // Null tells QvCopyOrMoveObject to use the container the object is already in.
      dest = nullptr;  // its own container
    }
  }
  if (destination) *destination = dest;
  if (documentName) *documentName = doc;
  if (name) *name = n;
  if (index) *index = -1;
  return 1;
}

// Covers three cases: a move within the same container is only a rename, a document going to the
// project is added as a document, and anything else is inserted as a child of the destination. A
// null destination means the present container, and an object with neither fails.
int16_t QvCopyOrMoveObject(int16_t copy, CQvAttrObject* object, CQvMetaDocument* destination,
                           const char* name, int16_t index, CQvCommand*) {
  if (!object) return 0;
  qvcmd::Pin pin(object);
  auto* container = dynamic_cast<CQvMetaDocument*>(object->GetParent());
  if (!destination) destination = container;
  if (!destination) return 0;
  std::string n = QvTrimSpace(name ? name : "");
  std::string type = object->GetTypeName();
  CQvProject* project = QvGetProjectObject();
  auto* doc = dynamic_cast<CQvMetaDocument*>(object);
  if (!copy && destination == container) {
    // An empty name, or one that differs only in letter case, counts as no change and succeeds at
    // once.
    if (n.empty() || QvSameNoCase(n, object->GetName())) return 1;
    if (doc && container == project) return doc->Rename(n, 0, 1);
    int16_t pos = 0, other = 0;
    if (container->IndexOfChildNamed(type.c_str(), n.c_str(), &other)) {
      qvcmd::Report(9008, n);
      return 0;
    }
    if (!container->IndexOfChild(type.c_str(), object, &pos) || !object->SetName(n)) return 0;
    return container->RenameChildAt(type.c_str(), pos, n.c_str());
  }
  // This reference keeps a moved object alive between its removal from the old container and its
  // insertion into the new one. For a copy it holds the duplicate.
  CQvRef<CQvObject> moving;
  if (copy) {
    moving = object->Duplicate();
    if (!moving) return 0;
  } else {
    moving = object;
  }
  auto* a = dynamic_cast<CQvAttrObject*>(moving.get());
  if (!a) return 0;
  if (auto* d = dynamic_cast<CQvMetaDocument*>(a); d && destination == project) {
    if (!copy && container) {
      int16_t pos;
      if (container->IndexOfChild(type.c_str(), object, &pos)) container->RemoveChildAt(type.c_str(), pos, 1, 0);
    }
    return project->AddDocument(d, n.empty() ? nullptr : n.c_str());
  }
  // The clash test comes before the removal, so a refused move leaves the object where it was. A
  // copy without a new name keeps the source's name, so copying into the same container finds the
  // source itself and is refused with 9008.
  int16_t clash = 0;
  std::string finalName = n.empty() ? object->GetName() : n;
  if (!finalName.empty() &&
      destination->IndexOfChildNamed(type.c_str(), finalName.c_str(), &clash)) {
    qvcmd::Report(9008, finalName);
    return 0;
  }
  if (!copy && container) {
    int16_t pos;
    if (container->IndexOfChild(type.c_str(), object, &pos))
      container->RemoveChildAt(type.c_str(), pos, 1, 0);
  }
  if (!finalName.empty()) a->SetName(finalName);
  return QvInsertObject(a, destination, finalName.c_str(), index);
}

// Puts the replacement in the object's container under the same name. Attributes and name are read
// while the old object is still in place, and it is removed before the new one goes in, so the two
// never hold the same name in the container together.
int16_t QvConvertObject(CQvAttrObject* object, CQvAttrObject* replacement, CQvCommand*) {
  if (!object || !replacement || object == replacement) return 0;
  // The object leaves its container and goes with its last reference.
  CQvRef<CQvAttrObject> keepOld(object);
  qvcmd::Pin pin(replacement);
  auto* container = dynamic_cast<CQvMetaDocument*>(object->GetParent());
  if (!container) return 0;
  replacement->CopyAttributes(object, replacement);
  std::string name = object->GetName();
  CQvProject* project = QvGetProjectObject();
  auto* oldDoc = dynamic_cast<CQvMetaDocument*>(object);
  auto* newDoc = dynamic_cast<CQvMetaDocument*>(replacement);
  if (container == project && oldDoc) {
    // Tested before the old document is closed, so a replacement that is no document leaves it
    // open.
    if (!newDoc) return 0;
    QvCloseObject(oldDoc, 1, 2, 0, 2, 0, nullptr, 0);
    return project->AddDocument(newDoc, name.c_str());
  }
  std::string oldType = object->GetTypeName();
  int16_t pos = 0;
  if (!container->IndexOfChild(oldType.c_str(), object, &pos)) return 0;
  container->RemoveChildAt(oldType.c_str(), pos, 1, 1);
  replacement->SetName(name);
  return QvInsertObject(replacement, container, name.c_str(), -1);
}

// ---------------------------------------------------------------- command text

std::string QvQuoteCommandValue(const std::string& value) {
  bool quote = value.empty();
  for (char c : value)
    if (c == ' ' || c == ',' || c == '"' || c == '=' || c == '\\' || c == '(' || c == ')' ||
        c == '#' || static_cast<unsigned char>(c) < 0x20) {
      quote = true;
      break;
    }
  if (!quote) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// Reads one piece and moves pos past it. At a line end, a leading # or the end of the text it
// returns an end piece and leaves pos there, so calling again gives the same answer. A # inside a
// bare run, as in a#b, is part of the run; only one that starts a piece begins a comment.
QvCommandPiece QvReadCommandPiece(std::string_view s, size_t& pos) {
  while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t')) ++pos;
  QvCommandPiece piece;
  piece.start = pos;
  if (pos >= s.size() || s[pos] == '\r' || s[pos] == '\n' || s[pos] == '#') return piece;
  const char c = s[pos];
  if (c == ',' || c == '=' || c == '(' || c == ')') {
    ++pos;
    piece.kind = QvCommandPiece::punct;
    piece.text.assign(1, c);
    return piece;
  }
  if (c == '"') {
    ++pos;
    while (pos < s.size() && s[pos] != '"' && s[pos] != '\r' && s[pos] != '\n') {
      // A backslash escapes only a quote or another backslash. Before anything else it is an
      // ordinary character, so "C:\dir" in quotes keeps its backslash.
      if (s[pos] == '\\' && pos + 1 < s.size() && (s[pos + 1] == '"' || s[pos + 1] == '\\')) ++pos;
      piece.text += s[pos++];
    }
    if (pos >= s.size() || s[pos] != '"') {
      piece.kind = QvCommandPiece::unclosed;
      // The raw text, opening quote included, replaces what was collected so far.
      piece.text.assign(s.substr(piece.start, pos - piece.start));
      return piece;
    }
    ++pos;
    piece.kind = QvCommandPiece::quoted;
    return piece;
  }
  auto ends = [](char d) {
    return d == ' ' || d == '\t' || d == '\r' || d == '\n' || d == ',' || d == '=' || d == '"' ||
           d == '(' || d == ')';
  };
  while (pos < s.size() && !ends(s[pos])) ++pos;
  piece.kind = QvCommandPiece::bare;
  piece.text.assign(s.substr(piece.start, pos - piece.start));
  return piece;
}

// Digits are allowed in first place, so an argument written by number passes; the parser makes its
// own stricter test for the command name.
bool QvIsCommandWord(std::string_view run) {
  return !run.empty() && std::all_of(run.begin(), run.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Accepts a command name followed by name=value pairs separated by commas. Only the syntax is
// checked here; whether the names exist is decided later by the command. On failure the statement
// may already hold the parts read so far, so use it only when the result is true.
bool QvParseCommandStatement(const std::string& line, QvCommandStatement& statement,
                             std::string* error) {
  statement = QvCommandStatement{};
  auto fail = [&](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  size_t pos = 0;
  QvCommandPiece name = QvReadCommandPiece(line, pos);
  if (name.kind != QvCommandPiece::bare || !QvIsCommandWord(name.text) ||
      !(std::isalpha(static_cast<unsigned char>(name.text[0])) || name.text[0] == '_'))
    return fail("a statement begins with a command name");
  statement.name = name.text;
  QvCommandPiece piece = QvReadCommandPiece(line, pos);
  while (piece.kind != QvCommandPiece::end) {
    if (piece.kind != QvCommandPiece::bare || !QvIsCommandWord(piece.text))
      return fail("a subcommand name is missing");
    const std::string sub = piece.text;
    QvCommandPiece equals = QvReadCommandPiece(line, pos);
    if (equals.kind != QvCommandPiece::punct || equals.text != "=")
      return fail("'=' must follow the subcommand " + sub);
    QvCommandPiece value = QvReadCommandPiece(line, pos);
    if (value.kind == QvCommandPiece::unclosed)
      return fail("a quoted value does not end on its line");
    if (value.kind == QvCommandPiece::punct && value.text == "(")
      return fail("an expression in parentheses needs a script to be evaluated");
    if (value.kind != QvCommandPiece::bare && value.kind != QvCommandPiece::quoted)
      return fail("a value is missing");
    statement.args.emplace_back(sub, value.text);
    piece = QvReadCommandPiece(line, pos);
    if (piece.kind == QvCommandPiece::end) break;
    if (piece.kind != QvCommandPiece::punct || piece.text != ",")
      return fail("subcommands are separated by commas");
    piece = QvReadCommandPiece(line, pos);
    // A comma promises another pair, so a trailing comma is an error and not the end of the
    // statement.
    if (piece.kind == QvCommandPiece::end) return fail("a subcommand name is missing");
  }
  // Text after a line end would be a second statement.
  size_t end = line.find_first_of("\r\n", pos);
  if (end != std::string::npos && line.find_first_not_of(" \t\r\n", end) != std::string::npos)
    return fail("one statement per line");
  return true;
}

// The caller owns the command returned. Any failure gives null, and a command already created is
// released by its holder, so no half-filled command gets out. The error text is optional; the
// reports are made either way.
CQvCommand* QvCommandFromText(const std::string& line, std::string* error) {
  QvCommandStatement st;
  std::string why;
  if (!QvParseCommandStatement(line, st, &why)) {
    if (error) *error = why;
    qvcmd::Report(9014, line, why);
    return nullptr;
  }
  CQvRef<CQvCommand> c(QvCreateCommandByName(st.name.c_str()));
  // QvCreateCommandByName has already reported an unknown name, so only the error text is filled
  // in here.
  if (!c) {
    if (error) *error = "unknown command " + st.name;
    return nullptr;
  }
  for (auto& [name, value] : st.args)
    if (!c->SetSubCommandByName(name.c_str(), value.c_str())) {
      if (error) *error = "unknown subcommand " + name;
      qvcmd::Report(9013, st.name, name);
      return nullptr;
    }
  c->SetFlags(c->GetFlags() | CQvCommand::flagFromScript);
  CQvCommand* out = c.Detach();
  out->DecRef();
  return out;
}

// Runs with the history flag set, so a line that succeeds is recorded unless the command carries
// flagNoHistory. A line that cannot become a command gives 0, the same as a command that fails.
int16_t QvRunCommandText(const std::string& line) {
  CQvRef<CQvCommand> c(QvCommandFromText(line, nullptr));
  if (!c) return 0;
  return QvExecuteCommand(c.get(), 1, 0);
}
