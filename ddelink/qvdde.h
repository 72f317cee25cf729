// The DDE module: one server instance answering other programs under the
// service "VEXO" (data sheet ranges, script execution, the System topic)
// and one client instance linking data sheet ranges to other programs'
// items. The rest of the program reaches it only through the entry table
// (dsdde.h gives the types), looked up by name.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ddeml.h"
#include "object.h"
#include "qvddeitems.h"

class CQvDataSheet;
class CDDEServerConv;
class CDDEClientConv;

// ---------------------------------------------------------------- server

class CDDEServer : public CObject {
  DECLARE_DYNAMIC(CDDEServer)
 public:
  CDDEServer();
  ~CDDEServer() override;
  virtual void OnRegister(HSZ a, HSZ b);
  virtual void OnUnregister(HSZ a, HSZ b);
  virtual int OnConnect(HSZ topic, HSZ service, uint32_t context, int same);
  virtual HDDEDATA OnWildConnect(unsigned format, HSZ topic, HSZ service);
  virtual void OnConnectConfirm(HCONV conv, HSZ topic, HSZ service, int same);
  // Uninitialises a running instance first, so that nothing of it is left
  // behind; DMLERR_SYS_ERROR while the program closes.
  unsigned Initialize(uint32_t flags);
  // After a new instance is made (the service is registered again).
  virtual void OnInitialized() {}
  // Ends every conversation; the map is walked as a copy, since each one
  // takes itself out.
  void EndConversations();
  CDDEServerConv* FromHandle(HCONV conv) const;

  uint32_t m_idInst = 0;
  std::map<HCONV, CDDEServerConv*> m_convs;

  static HDDEDATA Callback(unsigned type, unsigned format, HCONV conv, HSZ a, HSZ b,
                           HDDEDATA data, uint32_t d1, uint32_t d2);
};

class CAppDDEServer : public CDDEServer {
 public:
  CAppDDEServer();
  ~CAppDDEServer() override;
  int OnConnect(HSZ topic, HSZ service, uint32_t context, int same) override;
  HDDEDATA OnWildConnect(unsigned format, HSZ topic, HSZ service) override;
  void OnConnectConfirm(HCONV conv, HSZ topic, HSZ service, int same) override;
  void OnInitialized() override;
  void MakeHandles();
  void FreeHandles();

  HSZ m_hszSystem = 0, m_hszSystemBracket = 0, m_hszDataSheet = 0, m_hszExecute = 0,
      m_hszService = 0;
};

class CDDEServerConv : public CObject {
  DECLARE_DYNAMIC(CDDEServerConv)
 public:
  CDDEServerConv();
  ~CDDEServerConv() override;
  virtual void OnDisconnect(int flag);
  virtual HDDEDATA OnRequest(unsigned format, HSZ topic, HSZ item) { return 0; }
  virtual HDDEDATA OnAdviseRequest(unsigned format, HSZ topic, HSZ item, uint32_t count) {
    return 0;
  }
  virtual int OnAdviseStart(unsigned format, HSZ topic, HSZ item) { return 0; }
  virtual void OnAdviseStop(HSZ topic, HSZ item) {}
  virtual HDDEDATA OnPoke(unsigned format, HSZ topic, HSZ item, HDDEDATA data) { return 0; }
  virtual HDDEDATA OnExecute(HDDEDATA data) { return 0; }

  CDDEServer* m_pServer = nullptr;
  HCONV m_hConv = 0;
  HSZ m_hszTopic = 0, m_hszService = 0;
};

class CAppDDEServerConv : public CDDEServerConv {
 public:
  void OnDisconnect(int flag) override;
  HDDEDATA OnRequest(unsigned format, HSZ topic, HSZ item) override;
  HDDEDATA OnAdviseRequest(unsigned format, HSZ topic, HSZ item, uint32_t count) override;
  int OnAdviseStart(unsigned format, HSZ topic, HSZ item) override;
  void OnAdviseStop(HSZ topic, HSZ item) override;
  HDDEDATA OnPoke(unsigned format, HSZ topic, HSZ item, HDDEDATA data) override;
  HDDEDATA OnExecute(HDDEDATA data) override;

 private:
  HDDEDATA Answer(HSZ topic, HSZ item, bool withData);
};

// ---------------------------------------------------------------- client

class CVexoDDEClient : public CObject {
  DECLARE_DYNAMIC(CVexoDDEClient)
 public:
  CVexoDDEClient();
  ~CVexoDDEClient() override;
  virtual unsigned Initialize();
  virtual void ShutDown();
  CDDEClientConv* FromHandle(HCONV conv) const;

  uint32_t m_idInst = 0;
  std::map<HCONV, CDDEClientConv*> m_convs;

  static HDDEDATA Callback(unsigned type, unsigned format, HCONV conv, HSZ a, HSZ b,
                           HDDEDATA data, uint32_t d1, uint32_t d2);
};

class CDDEClientConv : public CObject {
  DECLARE_DYNAMIC(CDDEClientConv)
 public:
  CDDEClientConv();
  ~CDDEClientConv() override;
  virtual HDDEDATA OnAdviseData(HSZ topic, HSZ item, HDDEDATA data) { return 0; }
  virtual void OnDisconnect(int flag);
  virtual void OnTransactionComplete() {}

  CVexoDDEClient* m_pClient = nullptr;
  HCONV m_hConv = 0;
  HSZ m_hszTopic = 0, m_hszBracketTopic = 0, m_hszService = 0, m_hszItem = 0, m_hszLink = 0;
  int16_t m_nFirstColumn = 0, m_nLastColumn = 0;
  int32_t m_nFirstRow = 0, m_nLastRow = 0;
  std::string m_strSheet;

 private:
  void Release();
};

class CAppDDEClientConv : public CDDEClientConv {
 public:
  HDDEDATA OnAdviseData(HSZ topic, HSZ item, HDDEDATA data) override;
};

// ---------------------------------------------------------------- texts

namespace vexo::ddelink {

// Completes a partial link text into a whole moniker; false when it cannot
// be (or would be longer than a moniker may be).
bool BuildLinkMoniker(const std::string& link, std::string* out, int ownSheet,
                      CDDEClientConv* conv);
// The answer to a System topic item, or 0.
HDDEDATA SystemTopicAnswer(const std::string& item, uint32_t inst);
// The sheet a topic names; with open, a topic naming a file not open opens it.
CQvDataSheet* FindSheetOfTopic(const std::string& topic, bool open);

// A peer's execute runs as a task of the interpreter, one at a time: it
// starts here (CBR_BLOCK: answered when it ends; DDE_FNOTPROCESSED at
// once when the text does not check); Esc or StopExecute ends it, EndExecute
// unwinds it at once.
HDDEDATA StartExecute(const std::string& text, const std::string& status, HCONV conv);
bool ExecuteRunning();
void StopExecute();
void EndExecute();
// A line of the DDE side's own for the event log (and the standard error).
void LogDdeEvent(const std::string& text);

CAppDDEServer* CurrentServer();
CVexoDDEClient* CurrentClient();

}  // namespace vexo::ddelink

// The longest moniker a link keeps.
inline constexpr size_t kMaxMoniker = 255;
