module top(a, y);
  input a;
endmodule
