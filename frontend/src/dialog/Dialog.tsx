import {
  createContext,
  useContext,
  useEffect,
  useId,
  useRef,
  type KeyboardEvent,
  type ReactNode,
  type Ref,
  type RefObject,
} from "react";
import { X } from "lucide-react";
import { focusableIn, layerZIndex, listenForEscape, type DialogLayer } from "./layers";
import "./dialog.css";

// The id of the heading that labels the open dialog.
const HeadingId = createContext("");

export interface DialogProps {
  layer: DialogLayer;
  // The heading text labels the dialog, unless a fixed label is given. A
  // dialog whose heading does not come first places a DialogTitle instead.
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
    const own = panel.current;
    return () => {
      // Unless a dialog above has the focus: closing the reminder beneath an
      // alert leaves the focus in the alert.
      const active = document.activeElement;
      const focusHere = !active || active === document.body || own?.contains(active);
      if (focusHere && before && document.contains(before)) before.focus();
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
        <HeadingId.Provider value={headingId}>
          {title !== undefined && <DialogTitle>{title}</DialogTitle>}
          {children}
        </HeadingId.Provider>
      </div>
    </div>
  );
}

// The heading that labels the dialog it is in.
export function DialogTitle({ className, children }: { className?: string; children: ReactNode }) {
  return (
    <h2
      id={useContext(HeadingId)}
      className={className ? `dialog-title ${className}` : "dialog-title"}
    >
      {children}
    </h2>
  );
}

// The cross in a dialog's top right corner.
export function DialogClose(props: {
  label: string;
  onClick: () => void;
  ref?: Ref<HTMLButtonElement>;
}) {
  return (
    <button
      ref={props.ref}
      type="button"
      className="dialog-close"
      aria-label={props.label}
      title={props.label}
      onClick={props.onClick}
    >
      <X size={16} aria-hidden="true" />
    </button>
  );
}
