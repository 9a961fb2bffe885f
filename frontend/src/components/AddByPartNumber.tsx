import { Plus } from "lucide-react";
import { useId, useState, type FormEvent } from "react";
import { callDesktop } from "../bridge";
import { addedMessage } from "../monitor/status";
import type { Page } from "../page";
import { checkPartNumber, suffixText } from "../partNumber";
import "./AddByPartNumber.css";

// "按型号代码添加": monitors a part number typed from Apple's site at the
// stores the add button would use (`storeNumbers`), also when the catalogue
// has no such product, or none at all.
export function AddByPartNumber({ page, storeNumbers }: { page: Page; storeNumbers: string[] }) {
  const [text, setText] = useState("");
  const [error, setError] = useState("");
  const errorId = useId();
  const areaTitle = page.catalog.areas.find((a) => a.ShortCode === page.area)?.Title ?? "";
  const editable = !page.locked && !page.catalogLoading;
  const canAdd = editable && text.trim() !== "" && storeNumbers.length > 0;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!canAdd) return;
    const checked = checkPartNumber(page.area, areaTitle, text);
    if ("error" in checked) {
      setError(checked.error);
      return;
    }
    setError("");
    void page.runAction(async () => {
      const added = await callDesktop<number>(
        "AddTargetsByPartNumber",
        page.area,
        storeNumbers,
        checked.code,
      );
      page.showMessage(addedMessage(added));
      setText("");
    });
  };

  return (
    <form className="part-number" aria-label="按型号代码添加" onSubmit={submit}>
      <span className="part-number-title" aria-hidden="true">
        按型号代码添加
      </span>
      {page.catalog.products.length === 0 && (
        <p className="part-number-note">
          目录里暂时没有可选的产品：可以点“更新目录”，或在这里输入苹果官网上的型号代码。
        </p>
      )}
      <div className="part-number-row">
        <input
          className="part-number-input"
          aria-label="型号代码"
          aria-invalid={error !== ""}
          aria-describedby={error ? errorId : undefined}
          placeholder={suffixText(page.area) ? `以 ${suffixText(page.area)} 结尾` : ""}
          value={text}
          disabled={!editable}
          autoComplete="off"
          spellCheck={false}
          maxLength={32}
          onChange={(event) => {
            setText(event.target.value);
            setError("");
          }}
        />
        <button type="submit" className="part-number-add" disabled={!canAdd}>
          <Plus size={13} aria-hidden="true" />
          添加
        </button>
      </div>
      {error && (
        <p id={errorId} className="part-number-error" aria-live="polite">
          {error}
        </p>
      )}
    </form>
  );
}
