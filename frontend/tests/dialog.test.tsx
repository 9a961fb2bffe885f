import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, expect, it, vi } from "vitest";
import { Dialog } from "../src/dialog/Dialog";
import type { DialogLayer } from "../src/dialog/layers";

afterEach(cleanup);

function Panel(props: {
  layer: DialogLayer;
  name: string;
  onClose?: () => void;
  escape?: boolean;
  backdrop?: boolean;
}) {
  const cross = useRef<HTMLButtonElement>(null);
  return (
    <Dialog
      layer={props.layer}
      title={props.name}
      onClose={props.onClose}
      closeOnEscape={props.escape}
      closeOnBackdrop={props.backdrop}
      initialFocus={cross}
    >
      <button ref={cross} type="button">
        关闭{props.name}
      </button>
      <button type="button">中间</button>
      <button type="button">最后{props.name}</button>
    </Dialog>
  );
}

it("Escape closes only the topmost dialog that listens for it", () => {
  const reminder = vi.fn();
  const guide = vi.fn();
  const { rerender } = render(
    <>
      <Panel layer="reminder" name="提醒" onClose={reminder} escape />
      <Panel layer="guide" name="说明" onClose={guide} escape />
      <Dialog layer="alert" role="alertdialog" label="有货提醒">
        <button type="button">前往购物袋</button>
      </Dialog>
    </>,
  );
  fireEvent.keyDown(document.activeElement!, { key: "Escape" });
  expect(guide).toHaveBeenCalledTimes(1);
  expect(reminder).not.toHaveBeenCalled();

  // With the guide gone, the alert above still ignores Escape and the
  // reminder beneath it closes.
  rerender(
    <>
      <Panel layer="reminder" name="提醒" onClose={reminder} escape />
      <Dialog layer="alert" role="alertdialog" label="有货提醒">
        <button type="button">前往购物袋</button>
      </Dialog>
    </>,
  );
  fireEvent.keyDown(document.body, { key: "Escape" });
  expect(reminder).toHaveBeenCalledTimes(1);
  expect(screen.getByRole("alertdialog", { name: "有货提醒" })).toBeTruthy();
});

it("a dialog that does not listen for Escape or the backdrop stays", () => {
  const close = vi.fn();
  render(<Panel layer="settings" name="设置" onClose={close} backdrop={false} />);
  fireEvent.keyDown(document.body, { key: "Escape" });
  const overlay = screen.getByRole("dialog", { name: "设置" }).parentElement!;
  fireEvent.mouseDown(overlay);
  fireEvent.click(overlay);
  expect(close).not.toHaveBeenCalled();
});

it("only a click that begins and ends on the backdrop closes", () => {
  const close = vi.fn();
  render(<Panel layer="reminder" name="提醒" onClose={close} backdrop />);
  const panel = screen.getByRole("dialog", { name: "提醒" });
  fireEvent.mouseDown(panel);
  fireEvent.click(panel.parentElement!); // drag out of the panel
  fireEvent.click(panel);
  expect(close).not.toHaveBeenCalled();
  fireEvent.mouseDown(panel.parentElement!);
  fireEvent.click(panel.parentElement!);
  expect(close).toHaveBeenCalledTimes(1);
});

it("focus moves in on opening, wraps with Tab and goes back on closing", () => {
  const opener = document.createElement("button");
  document.body.append(opener);
  opener.focus();
  const { unmount } = render(<Panel layer="guide" name="说明" escape />);
  const first = screen.getByRole("button", { name: "关闭说明" });
  const last = screen.getByRole("button", { name: "最后说明" });
  expect(document.activeElement).toBe(first);

  fireEvent.keyDown(first, { key: "Tab", shiftKey: true });
  expect(document.activeElement).toBe(last);
  fireEvent.keyDown(last, { key: "Tab" });
  expect(document.activeElement).toBe(first);

  unmount();
  expect(document.activeElement).toBe(opener);
  opener.remove();
});
