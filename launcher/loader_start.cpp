#include "launcher/loader_start.h"

#include "platform/text.h"

LoaderCommandLine BuildLoaderCommandLine(const LoginResult& login, std::u16string_view pid) {
  std::u16string params;
  params += u"ID=";
  params += login.strUserId;
  params += u",Key=";
  params += login.strKey;
  params += u",PID=";
  params += pid;
  params += u",PROCPARA=66666";
  return plat::WideToAnsi(params);
}

std::string BuildLoaderProcessCommandLine(const LoginResult& login, std::u16string_view pid) {
  std::string line = "\"";
  line += kLoaderFileName;
  line += "\" ";
  line += BuildLoaderCommandLine(login, pid);
  return line;
}

bool StartLoaderProcess(plat::IProcesses& processes, const LoginResult& login,
                        std::u16string_view pid) {
  return processes.CreateProcessA(BuildLoaderProcessCommandLine(login, pid));
}
