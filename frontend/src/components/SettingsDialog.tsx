import { Bell } from "lucide-react";
import { useEffect, useRef } from "react";
import { callDesktop, shellHasFileDialog } from "../bridge";
import { Dialog, DialogClose, DialogTitle } from "../dialog/Dialog";
import type { Page } from "../page";
import "./SettingsDialog.css";

// The backend takes a legacy settings text of up to 4 MiB. A bigger file is
// read only one byte past that, so the backend's own refusal is shown
// without the page holding the whole file.
const legacyTextLimitBytes = 4 << 20;

// The settings and migration dialog. In the window the backend shows its own
// file dialog for the import; browser mode has none, so there the page uses
// the browser's file chooser and hands the file's text over.
export function SettingsDialog({ page }: { page: Page }) {
  const chooser = useRef<HTMLInputElement>(null);
  const close = () => page.setOpen("settings", false);
  const imported = (count: number) => page.showMessage(`已导入 ${count} 项监控`);

  // A cancelled chooser answers 0, as the backend's dialog does.
  useEffect(() => {
    const input = chooser.current;
    if (!input) return undefined;
    const cancelled = () => imported(0);
    input.addEventListener("cancel", cancelled);
    return () => input.removeEventListener("cancel", cancelled);
  });

  const importLegacy = () => {
    if (!shellHasFileDialog()) {
      chooser.current?.click();
      return;
    }
    void page.runAction(async () => imported(await callDesktop<number>("ImportLegacy")));
  };

  const importChosenFile = (input: HTMLInputElement) => {
    const file = input.files?.[0];
    input.value = ""; // the same file chosen again is a new choice
    if (!file) return;
    void page.runAction(async () => {
      const text = await file.slice(0, legacyTextLimitBytes + 1).text();
      imported(await callDesktop<number>("ImportLegacyText", text));
    });
  };

  return (
    <Dialog layer="settings" className="settings-dialog" onClose={close} closeOnBackdrop>
      <DialogClose label="关闭设置" onClick={close} />
      <div className="dialog-icon-tile">
        <Bell size={26} aria-hidden="true" />
      </div>
      <DialogTitle>配置与迁移</DialogTitle>
      <p className="dialog-text">
        请先在默认浏览器的苹果官网把目标型号、容量和颜色加入购物袋。有货时自动打开该地区购物袋并持续响铃，监控随后暂停；取货门店需手动选择。
      </p>
      <hr className="dialog-divider" />
      <h3 className="settings-migration-title">从 1.x 迁移</h3>
      <p className="dialog-text">选择旧应用中的 user_settings.json，导入门店、产品和 Bark 配置。</p>
      <button
        type="button"
        className="dialog-button secondary"
        disabled={page.locked}
        onClick={importLegacy}
      >
        导入旧版配置
      </button>
      {!shellHasFileDialog() && (
        <input
          ref={chooser}
          type="file"
          accept=".json"
          hidden
          tabIndex={-1}
          aria-label="旧版监控配置"
          onChange={(event) => importChosenFile(event.currentTarget)}
        />
      )}
    </Dialog>
  );
}
