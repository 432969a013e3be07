#include "NamedThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tessaly {

TNamedThread::TNamedThread(std::string className) : FName(className.substr(0, 15)) {}

TNamedThread::~TNamedThread() { WaitFor(); }

void TNamedThread::Start() { FThread = std::thread([this] { Run(); }); }

void TNamedThread::WaitFor() {
  if (FThread.joinable()) FThread.join();
}

void TNamedThread::Run() {
  pthread_setname_np(pthread_self(), FName.c_str());
  if (FLowestPriority) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
  Execute();
  Finished();
}

}  // namespace tessaly
