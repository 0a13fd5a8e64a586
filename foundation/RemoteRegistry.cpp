#include "RemoteRegistry.h"

#include <cwchar>
#include <mutex>
#include <thread>
#include <vector>

#include "ScopeExit.h"

namespace SYSTEM {

LSTATUS PlatformRemoteRegistryApi::Connect(const std::wstring& host, HKEY root, HKEY* out) {
    return RegConnectRegistryW(host.c_str(), root, out);
}

LSTATUS PlatformRemoteRegistryApi::OpenKey(HKEY key, const std::wstring& path, DWORD options, REGSAM access, HKEY* out) {
    return RegOpenKeyExW(key, path.c_str(), options, access, out);
}

LSTATUS PlatformRemoteRegistryApi::QueryValue(HKEY key, const std::wstring& name, DWORD* type, BYTE* data,
                                              DWORD* size) {
    return RegQueryValueExW(key, name.c_str(), nullptr, type, data, size);
}

LSTATUS PlatformRemoteRegistryApi::CloseKey(HKEY key) { return RegCloseKey(key); }

namespace {


// One read, shared by the caller and the thread that makes the remote
// calls: a caller that stops waiting leaves the state to the thread.
struct ReadState {
    std::shared_ptr<RemoteRegistryApi> api;
    std::wstring host, keyPath, valueName;
    HKEY root = nullptr;
    UniqueHandle abort;  // a duplicate of the reader's abort event
    UniqueHandle done{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    int error = RegistryReader::ERR_UNKNOWN;
    std::wstring text;

    bool Aborted() const { return WaitForSingleObject(abort.get(), 0) == WAIT_OBJECT_0; }

    void Run() {
        error = _read();
        SetEvent(done.get());
    }

    int _read() {
        HKEY remote = nullptr;
        if (api->Connect(host, root, &remote) != ERROR_SUCCESS) return RegistryReader::ERR_CONNECT;
        ScopeExit closeRemote([&] { api->CloseKey(remote); });
        if (Aborted()) return RegistryReader::ERR_CANCEL;
        HKEY key = nullptr;
        if (api->OpenKey(remote, keyPath, 0, KEY_READ | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
            return RegistryReader::ERR_OPEN;
        ScopeExit closeKey([&] { api->CloseKey(key); });
        if (Aborted()) return RegistryReader::ERR_CANCEL;
        // Two spare zero bytes so the text always ends, whatever came back.
        std::vector<BYTE> data(RegistryReader::kDataBytes + sizeof(wchar_t), 0);
        DWORD type = REG_SZ;
        DWORD size = RegistryReader::kDataBytes;
        if (api->QueryValue(key, valueName, &type, data.data(), &size) != ERROR_SUCCESS)
            return RegistryReader::ERR_QUERY;
        // Only text values are read as text.
        if (type != REG_SZ && type != REG_EXPAND_SZ) return RegistryReader::ERR_QUERY;
        if (Aborted()) return RegistryReader::ERR_CANCEL;
        if (size > RegistryReader::kDataBytes) size = RegistryReader::kDataBytes;
        const auto* chars = reinterpret_cast<const wchar_t*>(data.data());
        text.assign(chars, wcsnlen(chars, size / sizeof(wchar_t)));
        return 0;
    }
};

}  // namespace

RegistryReader::RegistryReader() : _abort(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

std::wstring RegistryReader::ReadValue(const std::wstring& host, HKEY root, const std::wstring& keyPath,
                                       const std::wstring& valueName) {
    if (host.empty()) throw ERR_HOST;
    auto state = std::make_shared<ReadState>();
    state->api = CurrentRemoteRegistryApi();
    state->host = host;
    state->root = root;
    state->keyPath = keyPath;
    state->valueName = valueName;
    HANDLE abort = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), _abort.get(), GetCurrentProcess(), &abort, SYNCHRONIZE, FALSE, 0))
        throw ERR_UNKNOWN;
    state->abort.reset(abort);
    if (!state->done) throw ERR_UNKNOWN;
    // The remote calls block for as long as the network makes them; they run
    // on a thread of their own so that the abort event ends the wait.
    try {
        std::thread([state] { state->Run(); }).detach();
    } catch (...) {
        throw ERR_UNKNOWN;
    }
    HANDLE handles[2] = {state->done.get(), _abort.get()};
    switch (WaitForMultipleObjects(2, handles, FALSE, waitMs)) {
    case WAIT_OBJECT_0:
        break;
    case WAIT_OBJECT_0 + 1:
        throw ERR_CANCEL;
    default:
        throw ERR_UNKNOWN;
    }
    if (state->error != 0) throw static_cast<ERR>(state->error);
    return state->text;
}

int ReadRemoteRegistryValue(RegistryReader& reader, const std::wstring& host, HKEY root, const std::wstring& keyPath,
                            const std::wstring& valueName) {
    reader.value.clear();
    try {
        reader.value = reader.ReadValue(host, root, keyPath, valueName);
        return 0;
    } catch (RegistryReader::ERR e) {
        return static_cast<int>(e);
    }
}

const std::wstring& RemoteRegistryMessage(int code) {
    static const std::wstring texts[] = {
        L"ホスト名が不明です。",           L"レジストリ接続に失敗しました。", L"サブキーの取得に失敗しました。",
        L"データの取得に失敗しました。",   L"キャンセルされました。",         L"不明なエラーが発生しました。",
    };
    if (code < 1 || code > 6) code = 6;
    return texts[code - 1];
}

}  // namespace SYSTEM
