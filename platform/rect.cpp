// Rectangle helpers.  Rectangles are half-open: right and bottom lie just
// outside.  Every function tolerates a null pointer.
#include "gui.h"

BOOL PtInRect(const RECT *prc, int x, int y)
{
    if (!prc)
        return FALSE;
    return x >= prc->left && x < prc->right && y >= prc->top && y < prc->bottom;
}

void SetRect(RECT *prc, int left, int top, int right, int bottom)
{
    if (!prc)
        return;
    prc->left = left;
    prc->top = top;
    prc->right = right;
    prc->bottom = bottom;
}

BOOL IsRectEmpty(const RECT *prc)
{
    if (!prc)
        return TRUE;
    return prc->left >= prc->right || prc->top >= prc->bottom;
}

// pdst may be one of the sources.  When the two do not overlap pdst becomes
// the empty rectangle (0, 0, 0, 0) and the result is FALSE.
BOOL IntersectRect(RECT *pdst, const RECT *psrc1, const RECT *psrc2)
{
    if (!pdst)
        return FALSE;
    if (!psrc1 || !psrc2) {
        SetRect(pdst, 0, 0, 0, 0);
        return FALSE;
    }
    RECT r;
    r.left = psrc1->left > psrc2->left ? psrc1->left : psrc2->left;
    r.top = psrc1->top > psrc2->top ? psrc1->top : psrc2->top;
    r.right = psrc1->right < psrc2->right ? psrc1->right : psrc2->right;
    r.bottom = psrc1->bottom < psrc2->bottom ? psrc1->bottom : psrc2->bottom;
    if (IsRectEmpty(&r)) {
        SetRect(pdst, 0, 0, 0, 0);
        return FALSE;
    }
    *pdst = r;
    return TRUE;
}
