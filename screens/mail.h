// The mail screens: the mail panel, five buttons in the lower right corner shown while script variable 995
// is non-zero ("mailbase.wip" with its alpha "mailbase.msk" and hit map "mailip.msk"), and the mail image, a
// 616 x 300 picture of mail m in parts p ("Mail%02d_%1d.wip" with its alpha "Mail%02d_%1d.msk") shown in the
// middle of the screen over a darkened scene, zooming and fading in and out, paged through by the player.
//
// Slots: 817 + k frame k + 1 of the panel picture (for the whole run), 1005 the mail picture (until the next
// mail is loaded), 6 the fade's scaled picture (during one step only).
//
// Lifetime: MailState is zeroed at game initialisation and by a return to the title; the panel's masks are
// taken by InitMailScreens (game initialisation) and freed by ReleaseMailScreens (game release); the mail
// picture's mask from a successful LoadMailImage until the next LoadMailImage or the release. The record is
// not saved (a load sets the panel's flag from variable 995). Main thread only.
#pragma once
#include <cstdint>

#include "display/slots.h"
#include "display/wip.h"

enum {
  kMailPanelX = 608,
  kMailPanelY = 386,
  kMailImageX = 92,
  kMailImageY = 68,
  kMailImageWidth = 616,
  kMailImageHeight = 300,
  kMailPanelFrames = 101,
  kMailLastNumber = 19,
  kMailPictureSlot = 1005,
  kMailPanelFirstSlot = 817,
};

struct MailStateRecord {
  uint32_t shown;          // a mail is up: the script waits and the mail takes the input
  uint32_t byPlayer;       // opened from the panel (cancel and the right click may close it)
  uint32_t imageVisible;   // the picture is to be drawn
  uint32_t fadeRunning;
  uint32_t fadeDirection;  // 1 in, 0 out
  int32_t fadeStep;        // 1..10
  uint32_t justClosed;     // a mail was closed; the panel draws over the closing transition
  int32_t mail;            // 1..19, 0 none
  int32_t part;            // 1..19
  int32_t pictureWidth, pictureHeight;  // of the loaded part (its mask is laid out the same)
  void* maskRaw;           // the loaded part's alpha; null after a failed load
  uint8_t* mask;
  // The panel.
  uint32_t panelShown;     // variable 995 != 0
  int32_t hoveredButton;   // 1..5, 0 or -1 none
  WipFrameRecord frames[kMailPanelFrames];  // frame k at index k - 1
  uint32_t frameCount;
  void* panelMaskRaw;      // "mailbase.msk", frame 1's size
  uint8_t* panelMask;
  void* hitMapRaw;         // "mailip.msk", frame 1's size
  uint8_t* hitMap;
};
extern MailStateRecord MailState;

// Game initialisation's part: the panel's frames into 817 and on, its alpha and hit map at frame 1's size.
// 0 (with nothing kept) when a file is missing, the picture has no frame or more than 101, or a mask is not
// frame 1's size.
int InitMailScreens();
// Game release's part: every mask freed, the record zeroed.
void ReleaseMailScreens();
// Game start and return to title: the mail's part of the record zeroed (the panel's pictures stay), the
// mail picture's mask freed.
void ResetMailState();

// Parts of mail `mail` (1..21; 0 for none or outside the table).
int32_t MailPartCount(int32_t mail);

// Part `part` of mail `mail` into slot 1005 with its mask. Refused (0, nothing changed) unless
// 1 <= mail <= 19 and 1 <= part <= 19. Otherwise the old mask is freed first; on success the current mail
// and part are set; a failure leaves them as they were, without a mask (nothing is drawn until a part loads).
int LoadMailImage(int32_t mail, int32_t part);
// Start the fade in or out (at once in a skip mode or with EffectSkip); the picture is marked visible or not.
void ShowMail();
void HideMail();
// One step of the zoom-and-fade onto slot 0; 0 when its work surface or buffer cannot be had (the step is
// tried again).
int StepMailFade(uint32_t ticks);
// The frame update's calls: the mail picture (or its fade), then the panel, onto slot 0.
void DrawMailImage(uint32_t ticks);
void DrawMailPanel();
// The panel button under (x, y): 1..5, or -1.
int32_t HitTestMailPanel(int32_t x, int32_t y);
// ComposeScene's last step while a mail is shown: scene slot `t` darkened to 91/256 of its brightness.
void DarkenSceneForMail(SlotId t);

// The script's MAIL_SHOW with n = variable 994: outside 1..19 nothing; else mail n part 1 shown as opened by
// the script over a darkened scene with a 300 ms cross-fade, the message window hidden.
void ScriptShowMail(int32_t n, uint32_t now);
// VAR changed variable 995 (and a game load): the panel is shown while it is non-zero.
void SetMailPanelShown(int shown);
// The interpreter's wait test: 1 while a mail is shown or its fade runs.
int MailWaiting();

// The mail screens' part of the input, for the dispatch:
// confirm, a left click or a running skip on a shown mail: the next part, or the mail closed at its last.
void AdvanceMail(uint32_t now);
// The mail closed: fade out, the undarkened scene back through a 300 ms cross-fade.
void CloseMail(uint32_t now);
// Cancel or the right click: closes only a mail the player opened. 1 when it closed.
int CancelMail(uint32_t now);
// Mail `button` (1..5) part 1 opened by the player from the panel. 0 when the button is out of range.
int OpenMailFromPanel(int32_t button, uint32_t now);
// A keyboard pass while a mail image is shown (no transition, no fade): `confirm` or `skipping` advances,
// then `cancel` closes a mail the player opened.
void HandleMailImageKeys(int confirm, int cancel, int skipping, uint32_t now);
// A keyboard pass with the panel up: the highest pressed digit 1..5 (bit d - 1 of `digits`) opens that mail.
// 1 when one opened (the pass ends there).
int HandleMailPanelDigits(uint32_t digits, uint32_t now);
// The pointer's hover over the panel while no mail image is shown.
void HandleMailPanelHover(int32_t x, int32_t y);
// 1 while the panel takes the pointer and keys: shown, the window not hidden, no transition, no mail fade.
int MailPanelActive();
