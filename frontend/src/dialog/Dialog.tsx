import {
  useEffect,
  useId,
  useRef,
  type KeyboardEvent,
  type ReactNode,
  type RefObject,
} from "react";
import { focusableIn, layerZIndex, listenForEscape, type DialogLayer } from "./layers";
import "./dialog.css";

export interface DialogProps {
  layer: DialogLayer;
  // The heading text labels the dialog, unless a fixed label is given.
  title?: ReactNode;
  label?: string;
  role?: "dialog" | "alertdialog";
  width?: number; // px; 440 unless a dialog says otherwise
  className?: string;
  // Leaving out onClose makes the dialog leave only when its owner says so.
  onClose?: () => void;
  closeOnEscape?: boolean;
  closeOnBackdrop?: boolean;
  // Takes the focus when the dialog opens (its cross button, usually).
  initialFocus?: RefObject<HTMLElement | null>;
  children: ReactNode;
}

// A modal panel on a dimmed, blurred backdrop. Focus moves in on opening,
// stays inside while it is open (Tab and Shift+Tab wrap) and goes back to
// where it was on closing.
export function Dialog({
  layer,
  title,
  label,
  role = "dialog",
  width = 440,
  className,
  onClose,
  closeOnEscape = false,
  closeOnBackdrop = false,
  initialFocus,
  children,
}: DialogProps) {
  const headingId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  // A backdrop click is one that both began and ended on the backdrop, so a
  // drag out of a text field inside the panel does not close the dialog.
  const pressedOnBackdrop = useRef(false);

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    const first = initialFocus?.current ?? (panel.current && focusableIn(panel.current)[0]);
    (first ?? panel.current)?.focus();
    return () => {
      if (before && document.contains(before)) before.focus();
    };
    // Focus moves on opening and closing only.
  }, []);

  useEffect(() => {
    if (!closeOnEscape) return undefined;
    return listenForEscape(layer, () => closeRef.current?.());
  }, [closeOnEscape, layer]);

  const keepFocusInside = (event: KeyboardEvent) => {
    if (event.key !== "Tab" || !panel.current) return;
    const items = focusableIn(panel.current);
    if (items.length === 0) {
      event.preventDefault();
      return;
    }
    const first = items[0];
    const last = items[items.length - 1];
    const active = document.activeElement;
    if (event.shiftKey && (active === first || active === panel.current)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && active === last) {
      event.preventDefault();
      first.focus();
    }
  };

  return (
    <div
      className="overlay"
      style={{ zIndex: layerZIndex(layer) }}
      onMouseDown={(event) => {
        pressedOnBackdrop.current = event.target === event.currentTarget;
      }}
      onClick={(event) => {
        const onBackdrop = pressedOnBackdrop.current && event.target === event.currentTarget;
        pressedOnBackdrop.current = false;
        if (onBackdrop && closeOnBackdrop) closeRef.current?.();
      }}
    >
      <div
        ref={panel}
        className={className ? `dialog ${className}` : "dialog"}
        style={{ width }}
        role={role}
        aria-modal="true"
        aria-label={label}
        aria-labelledby={label ? undefined : headingId}
        tabIndex={-1}
        onKeyDown={keepFocusInside}
      >
        {title !== undefined && (
          <h2 id={headingId} className="dialog-title">
            {title}
          </h2>
        )}
        {children}
      </div>
    </div>
  );
}
