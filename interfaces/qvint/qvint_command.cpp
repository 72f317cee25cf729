// Command statements reach the command framework here: the names it knows,
// and running a statement as the framework's own command text.
#include "qvcommand.h"
#include "qvint_task.h"
#include "qvreport.h"
#include "qvtype.h"

namespace qvint {

bool command_known(std::string_view name) {
  std::string n(name);
  CQvTypeRecord* type = nullptr;
  if (QvIsClassRegistered("Command", n.c_str(), &type, 0) == 1) return true;
  return QvGetGeneralCommandNumber(n.c_str()) != 0;
}

int command_run(const CommandCall& call, std::string* error) {
  // The framework reads its own text form, so a statement means here what it
  // means when the framework replays what it wrote.
  std::string line = call.name;
  for (size_t i = 0; i < call.subs.size(); ++i) {
    line += i ? ", " : " ";
    line += call.subs[i].name;
    line += '=';
    const SubCommand& s = call.subs[i];
    line += (s.kind == 0 || s.kind == 1) ? s.value : QvQuoteCommandValue(s.value);
  }
  CQvMessageReporter* reporter = QvGetReporter();
  const int before = reporter ? reporter->GetMessageCount() : 0;
  CQvCommand* command = QvCommandFromText(line, error);
  if (!command) {
    // Said once: when the framework has reported it, the script only stops.
    if (reporter && reporter->GetMessageCount() != before) {
      if (error) error->clear();
    } else if (error && error->empty()) {
      *error = line;
    }
    return 1;
  }
  CQvRef<CQvCommand> hold(command);
  command->SetFlags(command->GetFlags() | CQvCommand::flagFromScript);
  if (error) error->clear();
  return QvExecuteCommand(command, 0, 0) == 1 ? 0 : 1;
}

}  // namespace qvint
