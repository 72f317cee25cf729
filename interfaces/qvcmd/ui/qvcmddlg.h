// The command dialog: the dialog of a command built from its arguments'
// descriptors. Every "...Dialog" command and every property page shows one:
// a field per argument (a check box, an edit or a list, as the descriptor's
// control and values say), groups in frames, pages as tabs, the values the
// command or the object has now. OK checks every field against its
// descriptor before anything is set; a refused value is reported and its
// field gets the focus again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qvcommand.h"
#include "uidialog.h"

class QFormLayout;
class QScrollArea;
class QTabWidget;
class QVBoxLayout;

// A page that a page callback (page kind 20) builds into the command dialog
// of an object: its fields, their check before anything changes, and the
// apply of what the user changed.
class CQvHostedPage {
 public:
  virtual ~CQvHostedPage() = default;
  virtual QWidget* GetWidget() = 0;
  // false when a field holds no value of its attribute: reported, and the
  // field has the focus.
  virtual bool CheckFields() = 0;
  // Applies the fields the user changed; 1 when every value was taken.
  virtual int16_t ApplyFields() = 0;
};

// Where a page builder puts its page while the command dialog of an object
// asks the page callbacks for theirs; null at any other time.
class CQvPageHost {
 public:
  static CQvPageHost* Current();
  virtual void AddPage(const std::string& caption, std::unique_ptr<CQvHostedPage> page) = 0;

 protected:
  ~CQvPageHost() = default;
};

class CQvCommandDialog : public vexo::ui::CUiDialog, private CQvPageHost {
 public:
  // With an object, the fields show its values (a property page) and only
  // the fields the user changed reach the command; the others keep the
  // no-change marker.
  CQvCommandDialog(CQvCommand* command, CQvAttrObject* object, QWidget* parent);
  ~CQvCommandDialog() override;

  CQvCommand* GetCommand() const { return m_command.get(); }
  // The field of an argument; null when the argument has none.
  QWidget* GetField(uint16_t id) const;
  std::vector<uint16_t> GetFieldIds() const;
  // The tab pages' captions, in order (none when the command has no pages).
  std::vector<std::string> GetPageCaptions() const;
  // The pages built by page callbacks for the object, in tab order.
  const std::vector<std::unique_ptr<CQvHostedPage>>& GetHostedPages() const { return m_hosted; }
  // Applies what the user changed on them; 1 when all of it was taken.
  int16_t ApplyHostedPages();
  // Bounds the fields' area by the screen, so that the dialog fits it, and
  // widens it for its title.
  void FitToScreen();

 protected:
  void OnOK() override;

 private:
  enum class Kind { check, edit, combo };
  struct Field {
    uint16_t id;
    Kind kind;
    QWidget* widget;
    std::string initial;
  };
  void AddPage(const std::string& caption, std::unique_ptr<CQvHostedPage> page) override;
  void AskPageCallbacks();
  QTabWidget* Tabs();
  void AddItems(QFormLayout* form, const std::vector<uint16_t>& ids, int depth);
  void AddField(QFormLayout* form, const QV_ATTR_DESCRIPTOR* d);
  std::string InitialText(const QV_ATTR_DESCRIPTOR* d) const;
  std::string FieldText(const Field& f) const;

  CQvRef<CQvCommand> m_command;
  CQvRef<CQvAttrObject> m_object;
  std::vector<Field> m_fields;
  QTabWidget* m_pTabs = nullptr;
  QScrollArea* m_pScroll = nullptr;
  QWidget* m_pContent = nullptr;
  QVBoxLayout* m_pContentLayout = nullptr;
  std::vector<std::unique_ptr<CQvHostedPage>> m_hosted;
  std::string m_pendingCaption;  // of the page a callback is building
};

// Shows the command's dialog; on OK runs the command (a dialog form goes to
// its script command). The command's result; 0 when cancelled.
int16_t QvRunCommandDialog(CQvCommand* command, uint16_t helpId, QWidget* parent = nullptr);
// A dialog form ("FuncEvalDialog") handed to its script command
// ("FuncEval"), which turns the dialog's values into its own arguments; a
// command without such a form runs itself.
int16_t QvRunDialogCommand(CQvCommand* command);
// The object's properties: its setting command in a dialog, with the pages
// that page callbacks build for the object; OK applies the changed values
// as one undo step. 1 when applied. A title and a step name given replace
// the command's name in the title bar and in the undo list.
int16_t QvShowPropertiesDialog(CQvAttrObject* object, QWidget* parent = nullptr,
                               const std::string& title = {}, const std::string& stepName = {});
// Hands the two to the framework, so model code can show them.
void QvInstallCommandDialogs();
