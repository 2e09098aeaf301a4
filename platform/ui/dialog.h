// Template dialogs, modal and modeless, and dialog data exchange.
#pragma once

#include "platform/ui/wnd.h"

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;  // TRUE: controls to members; FALSE: members to controls
    CWnd* m_pDlgWnd;
    [[noreturn]] void Fail();  // ends the exchange; UpdateData returns FALSE
};

// Copies the whole control text into the member when saving; sets it, if it differs, when loading.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Attaches the wrapper to the control on the first exchange.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Builds the dialog, runs it modally, returns the EndDialog code; -1 when it cannot be created.
    virtual INT_PTR DoModal();
    // Builds and shows the dialog without a modal loop (tests drive it from outside).
    BOOL Create(UINT nIDTemplate = 0, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);
    int ModalResult() const { return m_nModalResult; }  // -1 until EndDialog
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    virtual BOOL OnInitDialog();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();

    UINT m_nIDHelp;
    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;
    int m_nModalResult = -1;

    DECLARE_MESSAGE_MAP()
};
