#include "NamedThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <system_error>

namespace tessaly {

TNamedThread::TNamedThread(std::string className) : FName(className.substr(0, 15)) {}

TNamedThread::~TNamedThread() { WaitFor(); }

void TNamedThread::Start() {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, StackSize);
    const int error = pthread_create(&FThread, &attributes, &TNamedThread::Run, this);
    pthread_attr_destroy(&attributes);
    if (error != 0)
        throw std::system_error(error, std::generic_category(), "pthread_create");
    FStarted = true;
}

void TNamedThread::WaitFor() {
    if (!FStarted)
        return;
    pthread_join(FThread, nullptr);
    FStarted = false;
}

void* TNamedThread::Run(void* self) {
    auto* thread = static_cast<TNamedThread*>(self);
    pthread_setname_np(pthread_self(), thread->FName.c_str());
    if (thread->FLowestPriority)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
    thread->Execute();
    thread->Finished();
    return nullptr;
}

} // namespace tessaly
