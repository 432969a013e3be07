#pragma once
// Reading and adding catalogue records through the generic get and add, for the hand-written web
// methods that look rows up by key and add what they do not find. The lists returned own their
// records. They run on the calling request's thread and context.

#include <string>
#include <string_view>

#include "_API_WebMethodEndpoints.h"
#include <ombrel/api/_jrv_CRUDImplementations.h>
#include <ombrel/catalogue/CAT_RequestHandlers.h>

namespace ombrel {

// The first page of records of the list's class that match Filter; null when the get failed
// (its refusal or failure is not the caller's answer).
template <class List, class Record>
TOwned<List> GetRecords(TActionRequest& Request, std::string_view Filter) {
    TOwned<List> Records = New<List>();
    JRV_GetResult Result;
    GetImplementation(CAT_RequestHandlerOf<Record>(), Request, "", Result, *Records, Filter);
    return Result.Success ? std::move(Records) : nullptr;
}

// Adds Item (the list takes it) with its outcome in Result; on success GUID is the new row's.
template <class List, class Record>
bool AddRecord(TActionRequest& Request, TOwned<Record> Item, JRV_EditResultList& Result, std::string& GUID) {
    TOwned<List> Records = New<List>();
    Records->Add(std::move(Item));
    AddImplementation(Record::StaticClass(), Request, *Records, Result);
    if (!Result.Success || Result.Results->Count() == 0)
        return false;
    GUID = Result.Results->GetItems(0)->GUID;
    return true;
}

} // namespace ombrel
