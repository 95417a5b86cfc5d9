// Our own declarations of the window manager (USER32), GDI (GDI32) and KERNEL32 names that
// Lumiblend calls, with the names, values and signatures the platform documents. Only what the
// system uses is here; the services in platform/ implement it on Linux.
#pragma once

#include <stddef.h>
#include <stdint.h>

#define WINAPI
#define WINAPIV
#define CALLBACK
#define STDMETHODCALLTYPE

// Windows' integer types keep their sizes on an LP64 system: LONG and DWORD stay 32 bits.
typedef int BOOL;
typedef unsigned char BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef unsigned int UINT;
// Plain char, which is signed on some systems, so a byte such as 0xE9 can read as negative;
// TextOutA casts to unsigned char before it looks up a glyph.
typedef char CHAR;
// The _PTR types are as wide as a pointer, 8 bytes on LP64, so WPARAM and LPARAM can carry an
// address that a 32-bit LONG would cut.
typedef intptr_t LONG_PTR;
typedef uintptr_t UINT_PTR;
typedef uintptr_t ULONG_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef DWORD COLORREF;
typedef WORD ATOM;
typedef void* LPVOID;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef void* HANDLE;

// Gives every handle kind its own pointer type, so passing an HDC where an HWND is expected fails
// to compile. The struct exists only to be pointed at.
#define DECLARE_HANDLE(name)                                                                                 \
    struct name##__ {                                                                                        \
        int unused;                                                                                          \
    };                                                                                                       \
    typedef struct name##__* name
DECLARE_HANDLE(HWND);
DECLARE_HANDLE(HINSTANCE);
DECLARE_HANDLE(HDC);
DECLARE_HANDLE(HBITMAP);
DECLARE_HANDLE(HBRUSH);
DECLARE_HANDLE(HICON);
DECLARE_HANDLE(HMENU);
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
// A plain void*, so a bitmap or brush handle converts to it implicitly, but in C++ the way back,
// as from SelectObject, needs a cast.
typedef void* HGDIOBJ;

#ifndef NULL
#define NULL 0
#endif
#define FALSE 0
#define TRUE 1

#define S_OK ((HRESULT)0)
// The cast matters where long has 64 bits: the bare literal is 2147500033, while the HRESULT is
// -2147467263, and comparing the two would give false.
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_NOINTERFACE ((HRESULT)0x80004002L)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
// The arguments are not masked, so a code above 0xFFFF would spill into the facility bits. The
// unsigned casts keep the shift into bit 31 clear of signed overflow.
#define MAKE_HRESULT(severity, facility, code)                                                               \
    ((HRESULT)(((unsigned long)(severity) << 31) | ((unsigned long)(facility) << 16) |                       \
               ((unsigned long)(code))))

// Right and bottom lie just outside the area: 0, 0, 640, 480 covers x 0 to 639, and the width is
// right - left.
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA;

// What WM_NCCREATE and WM_CREATE point their lParam at.
typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    // Height precedes width and y precedes x, the reverse of CreateWindowExA's parameters, so an
    // initialiser by position must swap them.
    int cy;
    int cx;
    int y;
    int x;
    // Signed, though the style parameter is a DWORD: WS_POPUP | WS_VISIBLE is 0x90000000 and turns
    // negative here. Testing single bits with & still works.
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA;

typedef struct tagBITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
} BITMAP;

// Sixteen bytes without padding (4 + 2 + 2 + 8), so two of them can be compared as raw memory.
typedef struct _GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID, IID;
typedef const IID& REFIID;

// There is no virtual destructor, so an object is given up through Release and not by delete on an
// interface pointer.
struct IUnknown {
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;
};
extern "C" const IID IID_IUnknown;

// Red is the low byte: RGB(255, 128, 0) is 0x000080FF, which is why RgbOf has to swap red and blue
// for 0xRRGGBB. Each part is cut to 8 bits, so 256 becomes 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))
// The result is unsigned: a low half packed from -5 comes back as 65531 until it is cast to a
// signed 16-bit type.
#define LOWORD(l) ((WORD)(((ULONG_PTR)(l)) & 0xffff))
// Packs two 16-bit halves: low 640 and high 480 give 0x01E00280. Larger values lose their upper
// bits.
#define MAKELONG(low, high)                                                                                  \
    ((LONG)(((WORD)(((ULONG_PTR)(low)) & 0xffff)) | ((DWORD)((WORD)(((ULONG_PTR)(high)) & 0xffff))) << 16))
// The step through DWORD stops sign extension: with a high half of 0x8000 the LPARAM is
// 0x80000000, not 0xFFFFFFFF80000000.
#define MAKELPARAM(low, high) ((LPARAM)(DWORD)MAKELONG(low, high))

// A resource or class named by a 16-bit number instead of a string.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
// The result is a number dressed as a pointer and must not be dereferenced; test IS_INTRESOURCE
// first, as ResourceName does when it turns 7 into "#7". A null pointer passes that test as well.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_MOUSEMOVE 0x0200

// Virtual-key codes; letters and digits are their upper-case ASCII codes.
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_PAUSE 0x13
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
// Key codes and WM_CHAR's characters overlap: 0x25 is the left arrow in WM_KEYDOWN but '%' in
// WM_CHAR.
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70

// Window styles and show commands.
#define WS_POPUP 0x80000000L
#define WS_VISIBLE 0x10000000L
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// WM_SETCURSOR's hit-test code for the client area.
#define HTCLIENT 1

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

#define MB_OK 0x00000000L
#define MB_OKCANCEL 0x00000001L
#define MB_ICONERROR 0x00000010L
#define IDOK 1
#define IDCANCEL 2

#define IMAGE_BITMAP 0
#define LR_LOADFROMFILE 0x00000010
#define LR_CREATEDIBSECTION 0x00002000

// GDI.
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
// Neither mode is 0, which leaves 0 free as SetBkMode's failure result.
#define TRANSPARENT 1
#define OPAQUE 2
#define SRCCOPY ((DWORD)0x00CC0020)
// Its top byte is set, which RGB never does, so it cannot be mistaken for a colour that RGB built.
#define CLR_INVALID 0xFFFFFFFF

// Plain C names, as the platform exports them.
extern "C" {

// USER32
ATOM WINAPI RegisterClassA(const WNDCLASSA* lpWndClass);
HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam);
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI UpdateWindow(HWND hWnd);
BOOL WINAPI DestroyWindow(HWND hWnd);
int WINAPI GetSystemMetrics(int nIndex);
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// By the platform's contract this is 0 for WM_QUIT and -1 on an error despite the BOOL, so a loop
// should test for > 0.
BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
LRESULT WINAPI DispatchMessageA(const MSG* lpMsg);
BOOL WINAPI WaitMessage(void);
HCURSOR WINAPI SetCursor(HCURSOR hCursor);
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);
HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
BOOL WINAPI SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom);
int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...);

// GDI32
HGDIOBJ WINAPI GetStockObject(int i);
int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv);
BOOL WINAPI DeleteObject(HGDIOBJ ho);
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);
// Returns the object that was selected before; callers put it back before they delete their own
// object or the context.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h);
BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                       int ySrc, int wSrc, int hSrc, DWORD rop);
int WINAPI SetBkMode(HDC hdc, int mode);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color);
// c counts bytes and no terminator is looked for. Zero is allowed even with a null string, and
// text wholly off the canvas still returns TRUE.
BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);

// KERNEL32
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
void WINAPI OutputDebugStringA(LPCSTR lpOutputString);

// The program's entry, which the process start-up calls.
int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd);
}
