-- 随访召回 lists each person's latest assessment: the last entry of the person's assessments
-- by date and number is found at the end of this index, without reading the others.
create index if not exists ix_qavo_id_bianh_lurrq on qavo_id (bianh, lurrq, qavo_id);
