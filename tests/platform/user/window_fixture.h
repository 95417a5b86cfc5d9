// A program's window on the in-memory screen, with a procedure that records every message it
// receives before it hands the message to a test's handler or to the default handling.
#pragma once

#include "tests/support/screen_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct ReceivedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class WindowTest : public test_support::ScreenFixture {
protected:
    // A handler answers a message itself, or leaves it (nullopt) to DefWindowProcA.
    using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

    void SetUp() override
    {
        current = this;
        ScreenFixture::SetUp();
    }
    void TearDown() override
    {
        ScreenFixture::TearDown();
        current = nullptr;
    }

    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        current->received.push_back({window, message, wParam, lParam});
        if (current->handler) {
            if (const std::optional<LRESULT> result = current->handler(window, message, wParam, lParam)) {
                return *result;
            }
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }

    static WNDCLASSA TestClass()
    {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        // A system colour index plus one, which the platform takes as a background brush too.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(1));
        windowClass.lpszClassName = "Test";
        return windowClass;
    }

    // The program's window, registered, created and (unless told otherwise) shown; the messages
    // of its making are cleared from the record.
    HWND MakeWindow(int showCommand = SW_SHOWNORMAL)
    {
        const HWND window =
            test_support::MakeTestWindow(TestClass(), screen.Width(), screen.Height(), showCommand);
        received.clear();
        return window;
    }

    std::vector<UINT> MessagesReceived() const
    {
        std::vector<UINT> messages;
        for (const ReceivedMessage& message : received) {
            messages.push_back(message.message);
        }
        return messages;
    }

    // The wParam of every WM_ACTIVATEAPP received, in order.
    std::vector<WPARAM> ActivationsReceived() const
    {
        std::vector<WPARAM> activations;
        for (const ReceivedMessage& message : received) {
            if (message.message == WM_ACTIVATEAPP) {
                activations.push_back(message.wParam);
            }
        }
        return activations;
    }

    std::vector<ReceivedMessage> received;
    Handler handler;
    static inline WindowTest* current = nullptr;
};
