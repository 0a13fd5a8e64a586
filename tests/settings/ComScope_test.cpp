#include <gtest/gtest.h>

#include <objbase.h>

#include <thread>

#include "settings/ComScope.h"

TEST(ComScope, UninitialisesOnlyWhatSucceeded) {
    std::thread([] {
        {
            SYSTEM::ComScope scope(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
            EXPECT_EQ(scope.Result(), S_OK);
            {
                // A second initialisation answers S_FALSE and is undone too.
                SYSTEM::ComScope nested(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
                EXPECT_EQ(nested.Result(), S_FALSE);
            }
            // Another apartment model is refused and must not be undone.
            SYSTEM::ComScope refused(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
            EXPECT_EQ(refused.Result(), RPC_E_CHANGED_MODE);
        }
        // Fully uninitialised: the thread may choose another model now.
        HRESULT again = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        EXPECT_EQ(again, S_OK);
        if (SUCCEEDED(again)) CoUninitialize();
    }).join();
}
