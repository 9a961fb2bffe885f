import { Volume2 } from "lucide-react";
import { useEffect, useRef, type FormEvent } from "react";
import { playChime } from "../audio";
import { callDesktop } from "../bridge";
import { Dialog, DialogClose } from "../dialog/Dialog";
import type { Page } from "../page";
import "./ReminderDialog.css";

// The reminder dialog: test sound, system notifications and the Bark push
// address. The backend never hands the address back; the page only knows
// whether one is configured.
export function ReminderDialog({ page }: { page: Page }) {
  const cross = useRef<HTMLButtonElement>(null);
  const close = () => page.setOpen("reminder", false);
  const configured = page.snapshot.barkConfigured === true;
  const entry = page.barkEntry;
  const canSave = !page.busy && entry.trim() !== "";

  // The permission may have changed outside the page: asked again on every
  // opening and closing.
  const { checkNotifications } = page;
  useEffect(() => {
    checkNotifications();
    return checkNotifications;
  }, [checkNotifications]);

  const enableNotifications = () =>
    page.runAction(async () => {
      const allowed = (await callDesktop<boolean>("EnableSystemNotifications")) === true;
      page.setNotifications(allowed);
      page.showMessage(allowed ? "已允许系统通知" : "系统通知未获允许，可在系统设置中开启");
    });

  const save = (event: FormEvent) => {
    event.preventDefault();
    if (!canSave) return;
    void page.runAction(async () => {
      await callDesktop("SaveBark", entry); // as typed: the backend trims
      page.setBarkEntry("");
      page.showMessage("推送地址已保存");
    });
  };

  return (
    <Dialog
      layer="reminder"
      title="到货提醒"
      width={500}
      className="reminder-dialog"
      onClose={close}
      closeOnEscape
      closeOnBackdrop
      initialFocus={cross}
    >
      <DialogClose ref={cross} label="关闭提醒配置" onClick={close} />
      <p className="dialog-text">发现有货后自动响铃并打开苹果购物袋，监控随后暂停。</p>
      <div role="group" aria-label="到货提醒配置" className="reminder-settings">
        <div className="reminder-buttons">
          <button
            type="button"
            className="dialog-button text"
            onClick={() => playChime(page.showMessage)}
          >
            <Volume2 size={15} aria-hidden="true" /> 测试提示音
          </button>
          <button
            type="button"
            className="dialog-button text"
            disabled={page.busy}
            onClick={() => void enableNotifications()}
          >
            允许系统通知
          </button>
        </div>
        <form className="bark-row" onSubmit={save}>
          <span className="bark-label">
            Bark 手机推送 <span className="bark-state">{configured ? "已配置" : "未配置"}</span>
          </span>
          <div className="bark-controls">
            <input
              type="password"
              autoComplete="off"
              spellCheck={false}
              aria-label="Bark 推送地址"
              placeholder={configured ? "输入新地址可替换现有配置" : "粘贴 Bark 的 HTTPS 推送地址"}
              value={entry}
              onChange={(event) => page.setBarkEntry(event.target.value)}
            />
            <button type="submit" className="dialog-button secondary" disabled={!canSave}>
              保存
            </button>
            {configured && (
              <button
                type="button"
                className="dialog-button secondary"
                disabled={page.busy}
                onClick={() => void page.runAction(() => callDesktop("SaveBark", ""))}
              >
                停用
              </button>
            )}
          </div>
        </form>
      </div>
      <p className="reminder-status">
        {configured ? "Bark 手机推送已配置。" : "Bark 手机推送未配置。"}
        {page.notifications ? "系统通知已允许。" : "系统通知未允许或暂不可用。"}
        请另行点击「开始监控」开始监控。
      </p>
    </Dialog>
  );
}
