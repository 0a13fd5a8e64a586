// Handler maps and the broadcast set on their own.

#include <gtest/gtest.h>

#include <vector>

#include "foundation/window/EventMap.h"

TEST(EventMap, UnknownIdsGoToTheDefaultHandlerAndTheFirstHandlerStays) {
    EventMap<long> map;
    EXPECT_EQ(map.Invoke(nullptr, WM_APP, 0, 0), 0);
    map.SetDefaultHandler([](HWND, UINT m, WPARAM, LPARAM) -> LRESULT { return m; });
    EXPECT_EQ(map.Invoke(nullptr, WM_APP + 3, 0, 0), WM_APP + 3);
    EXPECT_TRUE(map.Set(WM_APP, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 1; }));
    EXPECT_FALSE(map.Set(WM_APP, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 2; }));
    EXPECT_EQ(map.Invoke(nullptr, WM_APP, 0, 0), 1);
    map.ReplaceHandler(WM_APP, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 2; });
    EXPECT_EQ(map.Invoke(nullptr, WM_APP, 0, 0), 2);
}

TEST(EventMap, BroadcastWorksOnACopySoAMapMayLeaveWhileCalled) {
    WINDOW::BroadcastSet<int> set;
    std::vector<EventMap<int>> maps(3);
    std::vector<int> calls(3, 0);
    for (int i = 0; i < 3; ++i) {
        maps[i].SetDefaultHandler([&, i](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
            ++calls[i];
            // Every map leaves the set at its first message.
            set.Erase(&maps[i]);
            return 0;
        });
        set.Insert(&maps[i]);
    }
    set.Insert(&maps[0]);  // already there: nothing changes
    EXPECT_EQ(set.Size(), 3u);
    EXPECT_EQ(set.Broadcast(nullptr, WM_INITDIALOG, 0, 0), 0);
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 1}));
    set.Broadcast(nullptr, WM_INITDIALOG, 0, 0);
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(set.Size(), 0u);
}

TEST(EventMap, ARegistryKeepsTheFirstEntryOfAHandleAndRemovesOnlyItsOwn) {
    EventProcedure<long> procedure;
    EventMap<long> a, b;
    a.SetDefaultHandler([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 11; });
    b.SetDefaultHandler([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 22; });
    HWND h = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1234));
    EXPECT_TRUE(procedure.Add(h, &a));
    EXPECT_FALSE(procedure.Add(h, &b));
    EXPECT_EQ(procedure.Route(h, WM_APP, 0, 0), 11);
    procedure.Remove(h, &b);
    EXPECT_EQ(procedure.Dispatch(h, WM_APP, 0, 0), 11);
    procedure.Remove(h, &a);
    EXPECT_EQ(procedure.Dispatch(h, WM_APP, 0, 0), 0);
}

TEST(EventMap, TheFrameProcedureBroadcastsThenDispatches) {
    auto& frame = EventProcedure<long>::FrameInstance();
    EventMap<long> listener, own;
    std::vector<int> order;
    listener.SetDefaultHandler([&order](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        order.push_back(1);
        return 99;  // a listener's result is dropped
    });
    own.Set(WM_APP, [&order](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        order.push_back(2);
        return 5;
    });
    HWND h = reinterpret_cast<HWND>(static_cast<INT_PTR>(0x4321));
    frame.Register(&listener);
    frame.Add(h, &own);
    EXPECT_EQ(EventProcedure<long>::FrameProc(h, WM_APP, 0, 0), 5);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    frame.Unregister(&listener);
    frame.Remove(h, &own);
}
