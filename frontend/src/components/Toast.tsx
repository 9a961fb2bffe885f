import { X } from "lucide-react";
import type { Message } from "../message";

export function Toast({ message, onClose }: { message: Message; onClose: () => void }) {
  return (
    <div
      className={message.error ? "toast error" : "toast"}
      role={message.error ? "alert" : "status"}
    >
      <span className="toast-text">{message.text}</span>
      <button type="button" className="toast-close" aria-label="关闭提示" onClick={onClose}>
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
